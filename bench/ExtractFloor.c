/* The floor for reading palettes from a folder: per file only open, a read
 * of the first 1,078 bytes (file header, info header and a 256-entry table)
 * and close. No tool that reads the table from the file can do less.
 *
 *   palette-bench-floor FOLDER           opens each entry by its full path
 *   palette-bench-floor --openat FOLDER  opens it by name from the folder's
 *                                        descriptor: the best that a reader
 *                                        of a folder can do, and a cost that
 *                                        does not grow with the path's depth
 *   palette-bench-floor --create OUT FOLDER
 *                                        the same, and each table written to
 *                                        a new file of OUT (create, write,
 *                                        close), then one syncfs: writing
 *                                        outputs with no care for a crash */
#include <dirent.h>
#include <fcntl.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

int main(int argc, char** argv)
{
    const int creating = argc == 4 && strcmp(argv[1], "--create") == 0;
    const int relative = creating || (argc == 3 && strcmp(argv[1], "--openat") == 0);
    if (argc != 2 && !relative) {
        fprintf(stderr, "usage: %s [--openat | --create OUT] FOLDER\n", argv[0]);
        return 2;
    }
    const int out = creating ? open(argv[2], O_RDONLY | O_DIRECTORY | O_CLOEXEC) : -1;
    if (creating && out < 0) {
        perror(argv[2]);
        return 1;
    }
    const char* name = argv[argc - 1];
    DIR* folder = opendir(name);
    if (folder == NULL) {
        perror(name);
        return 1;
    }
    unsigned char bytes[1078];
    unsigned long checksum = 0;
    char path[4096];
    struct dirent* entry;
    /* readdir takes the entries from getdents a buffer at a time. */
    while ((entry = readdir(folder)) != NULL) {
        if (strcmp(entry->d_name, ".") == 0 || strcmp(entry->d_name, "..") == 0)
            continue;
        int file;
        if (relative) {
            file = openat(dirfd(folder), entry->d_name, O_RDONLY | O_CLOEXEC);
        } else {
            snprintf(path, sizeof path, "%s/%s", name, entry->d_name);
            file = open(path, O_RDONLY | O_CLOEXEC);
        }
        if (file < 0)
            continue;
        ssize_t got = read(file, bytes, sizeof bytes);
        if (got > 0)
            checksum += bytes[got - 1];
        close(file);
        if (creating && got == (ssize_t)sizeof bytes) {
            snprintf(path, sizeof path, "%s.pal", entry->d_name);
            const int output = openat(out, path, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
            if (output >= 0 && write(output, bytes + 54, 1024) != 1024)
                checksum = 0;
            if (output >= 0)
                close(output);
        }
    }
    closedir(folder);
    if (creating && syncfs(out) != 0)
        perror(argv[2]);
    /* Printed, so that the reads cannot be left out. */
    printf("%lu\n", checksum);
    return 0;
}
