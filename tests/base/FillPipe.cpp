// fill-pipe GO PIDFILE BYTES: a program that ends with more in its output
// pipe than one read takes. It makes the pipe 1 MiB, writes its process id
// to PIDFILE, waits (up to 30 s) until GO exists, writes BYTES bytes 'a'
// in one write and exits at once.
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <string>

int main(int argc, char** argv)
{
    if (argc != 4)
        return 2;
    constexpr int kPipeSize = 1 << 20;
    if (::fcntl(1, F_SETPIPE_SZ, kPipeSize) < kPipeSize) {
        std::perror("fill-pipe: F_SETPIPE_SZ");
        return 3;
    }
    std::ofstream(argv[2]) << ::getpid() << "\n";
    for (int waited = 0; ::access(argv[1], F_OK) != 0; ++waited) {
        if (waited == 30000)
            return 4;
        ::usleep(1000);
    }
    const std::string data(std::stoul(argv[3]), 'a');
    return ::write(1, data.data(), data.size()) == static_cast<ssize_t>(data.size()) ? 0 : 5;
}
