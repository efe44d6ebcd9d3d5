/* qvstart LIMIT PROGRAM ARG0 [ARG...]: the last step of starting another
   program (Plintho/Process/ProgramStarter.h). Sets its own soft limit of open
   descriptors to LIMIT (at most the hard limit), then replaces itself by
   PROGRAM with the argument vector ARG0 ARG...; a PROGRAM without '/' is
   searched on PATH as posix_spawnp searches it, and nothing is ever run
   through a shell. The signal mask, the signal dispositions and the
   environment pass on unchanged. Descriptor 3 is the starter's report: the
   exec closes it, which tells the starter that the program runs; when
   nothing runs, two native ints are written there, what failed (1 qvstart's
   own preparation, 2 the program) and the error number, and qvstart ends
   with 127. */
#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <string.h>
#include <sys/resource.h>
#include <unistd.h>

enum { Report = 3, Failed = 127 };
/* What failed, as the report names it. */
enum { StarterFailed = 1, ProgramFailed = 2 };

/* The search path posix_spawnp takes when PATH is not set. */
static const char DefaultPath[] = "/bin:/usr/bin";

static void Fail(int what, int error)
{
    const int report[2] = {what, error};
    ssize_t written;
    do
        written = write(Report, report, sizeof report);
    while (written < 0 && errno == EINTR);
    _exit(Failed);
}

/* Runs FILE, or returns why it could not: each folder of PATH in turn (an
   empty entry is the working folder), going on past those that do not hold
   it, and stopping at the first other error, as posix_spawnp does. */
static int Run(const char* file, char* const argv[])
{
    if (*file == '\0') return ENOENT;
    if (strchr(file, '/') != NULL) {
        execv(file, argv);
        return errno;
    }
    const char* path = getenv("PATH");
    if (path == NULL) path = DefaultPath;
    const size_t fileLength = strlen(file);
    int denied = 0;
    for (const char* at = path;;) {
        const char* end = strchr(at, ':');
        if (end == NULL) end = at + strlen(at);
        const size_t length = (size_t)(end - at);
        char* candidate = malloc(length + 1 + fileLength + 1);
        if (candidate == NULL) return ENOMEM;
        memcpy(candidate, at, length);
        size_t used = length;
        if (length > 0) candidate[used++] = '/';
        memcpy(candidate + used, file, fileLength + 1);
        execv(candidate, argv);
        const int error = errno;
        free(candidate);
        switch (error) {
        case EACCES:
            denied = 1;
            break;
        case ENOENT:
        case ESTALE:
        case ENOTDIR:
        case ENODEV:
        case ETIMEDOUT:
            break;
        default:
            return error;
        }
        if (*end == '\0') break;
        at = end + 1;
    }
    return denied ? EACCES : ENOENT;
}

int main(int argc, char* argv[])
{
    if (fcntl(Report, F_SETFD, FD_CLOEXEC) != 0) return Failed;
    if (argc < 4 || argv[1][0] < '0' || argv[1][0] > '9') Fail(StarterFailed, EINVAL);
    char* end = NULL;
    errno = 0;
    const unsigned long long soft = strtoull(argv[1], &end, 10);
    if (errno != 0 || *end != '\0') Fail(StarterFailed, EINVAL);
    struct rlimit limit;
    if (getrlimit(RLIMIT_NOFILE, &limit) != 0) Fail(StarterFailed, errno);
    limit.rlim_cur = soft < limit.rlim_max ? (rlim_t)soft : limit.rlim_max;
    if (setrlimit(RLIMIT_NOFILE, &limit) != 0) Fail(StarterFailed, errno);
    Fail(ProgramFailed, Run(argv[2], argv + 3));
    return Failed;
}
