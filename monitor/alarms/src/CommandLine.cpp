#include "Alarms/CommandLine.h"

#include <cerrno>
#include <csignal>
#include <spawn.h>
#include <sys/wait.h>

#include "AlarmText.h"

extern char** environ;

namespace Orvik::Quorvane {

std::vector<std::string> SplitCommandLine(const std::string& text, const CodeValues& values)
{
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    for (std::size_t at = 0; at < text.size(); ++at) {
        const char c = text[at];
        if (c == '%' && values && at + 1 < text.size()) {
            if (const auto replaced = values(text[at + 1])) {
                for (std::size_t i = 0; i < replaced->size(); ++i) {
                    if (i > 0 && quoted) {
                        word.push_back(' ');
                    } else if (i > 0) {
                        words.push_back(word);
                        word.clear();
                    }
                    word += (*replaced)[i];
                }
                inWord = true;
                ++at;
                continue;
            }
        }
        if (c == '"') {
            quoted = !quoted;
            inWord = true;
        } else if (AlarmText::IsBlank(c) && !quoted) {
            if (inWord) words.push_back(word);
            word.clear();
            inWord = false;
        } else {
            word.push_back(c);
            inWord = true;
        }
    }
    if (inWord) words.push_back(word);
    return words;
}

CProgramStarter::~CProgramStarter()
{
    Reap();
}

int CProgramStarter::Start(const std::string& path, const std::vector<std::string>& words)
{
    Reap();
    std::vector<char*> argv;
    argv.reserve(words.size() + 1);
    for (const std::string& word : words)
        argv.push_back(const_cast<char*>(word.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attributes;
    if (int error = posix_spawn_file_actions_init(&actions)) return error;
    if (int error = posix_spawnattr_init(&attributes)) {
        posix_spawn_file_actions_destroy(&actions);
        return error;
    }
    sigset_t none;
    sigset_t all;
    sigemptyset(&none);
    sigfillset(&all);
    int error = posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!error) error = posix_spawnattr_setsigmask(&attributes, &none);
    if (!error) error = posix_spawnattr_setsigdefault(&attributes, &all);
    if (!error) error = posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    pid_t child = 0;
    if (!error) error = posix_spawnp(&child, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (!error) _children.push_back(child);
    return error;
}

void CProgramStarter::Reap()
{
    for (auto child = _children.begin(); child != _children.end();) {
        int status = 0;
        const pid_t result = ::waitpid(*child, &status, WNOHANG);
        // Gone (ended, or reaped by nobody else we know of): forget it.
        if (result == *child || (result < 0 && errno == ECHILD))
            child = _children.erase(child);
        else
            ++child;
    }
}

} // namespace Orvik::Quorvane
