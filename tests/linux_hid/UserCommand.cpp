/*
 * Builds one shell line of env, timeout and, as root, setpriv, with output redirected into a
 * temporary folder, runs it through system(), then reads the output back and deletes the files.
 */
#include "UserCommand.h"

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

namespace mockhid {

namespace {

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

}  // namespace

CommandOutcome RunAsUser(const std::vector<std::string>& environment, const std::vector<std::string>& argv,
                         int timeoutSeconds) {
    char dir[] = "/tmp/velquor-command-XXXXXX";
    // If the folder cannot be made, the outcome keeps code -1 and empty output.
    if (::mkdtemp(dir) == nullptr) return {};
    const std::string out = std::string(dir) + "/out", err = std::string(dir) + "/err";
    std::string command = "exec env";
    for (const std::string& e : environment) command += " '" + e + "'";
    command += " timeout -k 5 " + std::to_string(timeoutSeconds) + " ";
    if (::geteuid() == 0) command += "setpriv --bounding-set -dac_override,-dac_read_search ";
    for (const std::string& a : argv) command += " '" + a + "'";
    command += " >" + out + " 2>" + err;
    const int status = std::system(command.c_str());
    CommandOutcome o;
    // A program killed by a signal gives -1.
    o.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    o.out = Slurp(out);
    o.err = Slurp(err);
    std::remove(out.c_str());
    std::remove(err.c_str());
    ::rmdir(dir);
    return o;
}

}  // namespace mockhid
