/* A program for the alarm tests: appends its argument count, its arguments,
   its open descriptors and its soft limit of them ("nofile N"), one per line,
   to the file that QV_ARGV_DUMP names, then a line "end". */
#include <dirent.h>
#include <sys/resource.h>
#include <stdio.h>
#include <stdlib.h>

int main(int argc, char* argv[])
{
    const char* path = getenv("QV_ARGV_DUMP");
    if (!path) return 2;
    /* Listed before the dump file is opened, so it is not among them. */
    int descriptors[256];
    int count = 0;
    DIR* folder = opendir("/proc/self/fd");
    if (folder) {
        const int own = dirfd(folder);
        struct dirent* entry;
        while ((entry = readdir(folder)) != NULL && count < 256) {
            if (entry->d_name[0] == '.') continue;
            const int fd = atoi(entry->d_name);
            if (fd != own) descriptors[count++] = fd;
        }
        closedir(folder);
    }
    FILE* out = fopen(path, "a");
    if (!out) return 3;
    fprintf(out, "argc %d\n", argc);
    for (int i = 0; i < argc; ++i)
        fprintf(out, "arg %s\n", argv[i]);
    for (int i = 0; i < count; ++i)
        fprintf(out, "fd %d\n", descriptors[i]);
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) == 0) fprintf(out, "nofile %llu\n", (unsigned long long)limit.rlim_cur);
    fprintf(out, "end\n");
    fclose(out);
    return 0;
}
