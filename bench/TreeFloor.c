/* The floor for reading palettes from a tree of folders: every folder read
 * with getdents (readdir) through a descriptor of its own, every file opened
 * by name from its folder with openat, its first 1,078 bytes read (file
 * header, info header and a 256-entry table), and closed. No tool that reads
 * the tables of a tree can do less.
 *
 *   palette-bench-tree-floor ROOT               one thread
 *   palette-bench-tree-floor -t N ROOT          N threads taking folders from one queue
 *   palette-bench-tree-floor -p N ROOT          N processes, each reading the files of
 *                                               every Nth folder (all walk the folders) */
#include <dirent.h>
#include <fcntl.h>
#include <pthread.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/wait.h>
#include <unistd.h>

/* A folder waiting to be read: a descriptor of its own, opened from its parent's. */
static int* queue;
static size_t queued, taken, capacity;
static int busy; /* threads reading a folder, which may add more */
static pthread_mutex_t lock = PTHREAD_MUTEX_INITIALIZER;
static pthread_cond_t changed = PTHREAD_COND_INITIALIZER;
static unsigned long checksum;
static int processes = 1, process = 0;
static unsigned long folderNumber; /* of the folders walked, for -p */

static void push(int folder)
{
    if (queued == capacity) {
        capacity = capacity ? 2 * capacity : 1024;
        queue = realloc(queue, capacity * sizeof *queue);
    }
    queue[queued++] = folder;
}

/* Reads one folder: its files' heads, and its subfolders pushed (threads)
 * or walked at once (one thread, processes). */
static unsigned long read_folder(int descriptor, int threaded)
{
    unsigned long sum = 0;
    unsigned char bytes[1078];
    const int mine = processes == 1 || (int)(folderNumber++ % (unsigned long)processes) == process;
    DIR* folder = fdopendir(descriptor);
    if (folder == NULL) {
        close(descriptor);
        return 0;
    }
    struct dirent* entry;
    while ((entry = readdir(folder)) != NULL) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        if (entry->d_type == DT_DIR) {
            const int sub = openat(dirfd(folder), entry->d_name, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
            if (sub < 0)
                continue;
            if (threaded) {
                pthread_mutex_lock(&lock);
                push(sub);
                pthread_cond_signal(&changed);
                pthread_mutex_unlock(&lock);
            } else {
                sum += read_folder(sub, 0);
            }
            continue;
        }
        if (!mine)
            continue;
        const int file = openat(dirfd(folder), entry->d_name, O_RDONLY | O_CLOEXEC);
        if (file < 0)
            continue;
        const ssize_t got = read(file, bytes, sizeof bytes);
        if (got > 0)
            sum += bytes[got - 1];
        close(file);
    }
    closedir(folder);
    return sum;
}

static void* worker(void* unused)
{
    (void)unused;
    unsigned long sum = 0;
    pthread_mutex_lock(&lock);
    for (;;) {
        while (taken == queued && busy > 0)
            pthread_cond_wait(&changed, &lock);
        if (taken == queued)
            break; /* nothing queued and nobody reading: the tree is done */
        const int folder = queue[taken++];
        ++busy;
        pthread_mutex_unlock(&lock);
        sum += read_folder(folder, 1);
        pthread_mutex_lock(&lock);
        --busy;
        pthread_cond_broadcast(&changed);
    }
    checksum += sum;
    pthread_cond_broadcast(&changed);
    pthread_mutex_unlock(&lock);
    return NULL;
}

int main(int argc, char** argv)
{
    int threads = 1;
    int option;
    while ((option = getopt(argc, argv, "t:p:")) != -1) {
        if (option == 't')
            threads = atoi(optarg);
        else if (option == 'p')
            processes = atoi(optarg);
        else
            return 2;
    }
    if (optind != argc - 1 || threads < 1 || processes < 1) {
        fprintf(stderr, "usage: %s [-t THREADS | -p PROCESSES] ROOT\n", argv[0]);
        return 2;
    }
    const int root = open(argv[optind], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (root < 0) {
        perror(argv[optind]);
        return 1;
    }
    if (processes > 1) {
        for (int k = 1; k < processes; ++k)
            if (fork() == 0) {
                /* A descriptor of its own: a dup would share the parent's
                 * place in the folder, and each process would see only a
                 * part of the root's entries. */
                process = k;
                const int own = open(argv[optind], O_RDONLY | O_DIRECTORY | O_CLOEXEC);
                if (own < 0) {
                    perror(argv[optind]);
                    return 1;
                }
                printf("%lu\n", read_folder(own, 0));
                return 0;
            }
        unsigned long sum = read_folder(root, 0);
        while (wait(NULL) > 0)
            ;
        printf("%lu\n", sum);
        return 0;
    }
    if (threads == 1) {
        printf("%lu\n", read_folder(root, 0));
        return 0;
    }
    push(root);
    pthread_t* ids = calloc((size_t)threads, sizeof *ids);
    for (int k = 0; k < threads; ++k)
        pthread_create(&ids[k], NULL, worker, NULL);
    for (int k = 0; k < threads; ++k)
        pthread_join(ids[k], NULL);
    /* Printed, so that the reads cannot be left out. */
    printf("%lu\n", checksum);
    return 0;
}
