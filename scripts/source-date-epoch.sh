# Sourced by the packaging scripts, with source_dir set to the tree: sets
# and exports SOURCE_DATE_EPOCH, the time that every packaged file carries,
# unless the caller gave one. By default it is the last commit's time; a
# tree without its history takes the release date of CMakeLists.txt.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git -C "$source_dir" log -1 --format=%ct 2>/dev/null) ||
    SOURCE_DATE_EPOCH=$(date -u -d "$(sed -n 's/^set(PALETTE_VIEWER_RELEASE_DATE \(.*\))$/\1/p' "$source_dir/CMakeLists.txt")" +%s)
fi
export SOURCE_DATE_EPOCH
