/*
 * Builds and drives the test world. CaldavWorld::start makes the directories, launches the server
 * on a port the kernel picked, waits until it accepts connections and then writes vdirsyncer's
 * configuration around that port's URL. From then on the tools run through CaldavWorld::shell,
 * which points home, configuration, cache and data into the world's root, so start must succeed
 * before a sync can work. The server's process belongs to CaldavServer, which ends it on
 * destruction.
 */
#include "tests/sync/caldav_world.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "shared/dates/calendar_dates.h"

// POSIX leaves the declaration of environ to the program; the spawned server inherits this
// environment.
extern char** environ;

namespace orvante::test {
namespace {

constexpr const char* kLocalHost = "127.0.0.1";
constexpr int kReadyTries = 300;  // 50 ms apart: a server has fifteen seconds to listen
constexpr int kSecondsADay = 86400;

// Binding to port 0 makes the kernel choose an unused port, and getsockname reads back which one.
// The socket is closed again so that the server can bind the port itself.
int freePort() {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = 0;
  ::inet_pton(AF_INET, kLocalHost, &address.sin_addr);
  ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  socklen_t length = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  ::close(fd);
  return ntohs(address.sin_port);
}

bool accepts(int port) {
  int fd = ::socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_port = htons(static_cast<uint16_t>(port));
  ::inet_pton(AF_INET, kLocalHost, &address.sin_addr);
  bool connected = ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  ::close(fd);
  return connected;
}

// Radicale takes host and port as one value in hosts, Xandikos as two arguments. Radicale's
// "tasks" collection has to be on disk as a calendar, which its props file declares.
std::vector<std::string> serverArguments(ServerKind kind, const std::string& root,
                                         const std::string& hosts, int port) {
  std::string storage = root + "/storage";
  if (kind == ServerKind::Radicale) {
    writeText(storage + "/collection-root/test/tasks/.Radicale.props", "{\"tag\": \"VCALENDAR\"}");
    return {
        "radicale", "--config",    "",     "--server-hosts", hosts,  "--storage-filesystem-folder",
        storage,    "--auth-type", "none", "--web-type",     "none", "--logging-level",
        "warning"};
  }
  return {"xandikos", "--defaults", "-d", storage, "-l", kLocalHost, "-p", std::to_string(port)};
}

// Each pair's path stops one level above its collection: vdirsyncer adds "tasks" to root/orv/,
// which gives CaldavWorld::vdir(). An extra name such as "phone" becomes the pair phone, the
// storage phone_local and the path root/phone/. All pairs share the one server storage, written
// once at the end.
std::string vdirsyncerConfig(const std::string& root, const std::string& url,
                             const std::vector<std::string>& extraVdirs) {
  std::string pairs =
      "[pair orvante]\na = \"orvante_local\"\nb = \"orvante_server\"\ncollections = "
      "[\"tasks\"]\nconflict_resolution = \"b wins\"\n\n"
      "[storage orvante_local]\ntype = \"filesystem\"\npath = \"" +
      root + "/orv/\"\nfileext = \".ics\"\n\n";
  for (const std::string& name : extraVdirs) {
    pairs += "[pair " + name + "]\na = \"" + name + "_local\"\nb = \"orvante_server\"\n" +
             "collections = [\"tasks\"]\nconflict_resolution = \"b wins\"\n\n[storage " + name +
             "_local]\ntype = \"filesystem\"\npath = \"" + root + "/" + name +
             "/\"\nfileext = \".ics\"\n\n";
  }
  return "[general]\nstatus_path = \"" + root + "/vdirsyncer-status/\"\n\n" + pairs +
         "[storage orvante_server]\ntype = \"caldav\"\nurl = \"" + url +
         "\"\nusername = \"test\"\npassword = \"test\"\n";
}

}  // namespace

bool onPath(const std::string& program) {
  return std::system(("command -v " + program + " >/dev/null 2>&1").c_str()) == 0;
}

// The order of the list decides which program is named when several are absent.
std::string missingProgram(const std::vector<std::string>& programs) {
  for (const std::string& program : programs) {
    if (!onPath(program)) {
      return program + " is not installed: install the " + program +
             " package (.ci/run installs it)";
    }
  }
  return "";
}

// Makes the parent directories first and replaces a file already there.
void writeText(const std::string& path, const std::string& text) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << text;
}

std::string systemDateIn(int days) {
  std::time_t when = std::time(nullptr) + static_cast<std::time_t>(days) * kSecondsADay;
  std::tm local{};
  ::localtime_r(&when, &local);
  char text[16];
  std::strftime(text, sizeof text, "%m-%d-%Y", &local);
  return text;
}

std::string isoIn(int days) {
  return isoDate(calendarDateOf(todayFromSystemDate(systemDateIn(days))));
}

const char* programOf(ServerKind kind) {
  return kind == ServerKind::Radicale ? "radicale" : "xandikos";
}

CaldavServer::CaldavServer(ServerKind kind, const std::string& root)
    : port_(freePort()), logPath_(root + "/server.log") {
  std::string hosts = std::string(kLocalHost) + ":" + std::to_string(port_);
  // argv points into these strings, so the vector must stay unchanged until the spawn has
  // returned.
  std::vector<std::string> arguments = serverArguments(kind, root, hosts, port_);
  std::vector<char*> argv;
  for (std::string& argument : arguments) argv.push_back(argument.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  ::posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
  ::posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, logPath_.c_str(),
                                     O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ::posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  // posix_spawnp reports failure by its return value; pid_ is then set to -1, which the wait
  // below, listening() and the destructor all test.
  if (::posix_spawnp(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
  ::posix_spawn_file_actions_destroy(&actions);
  // Running out of tries raises no error here: start() asks listening() afterwards and reports the
  // log.
  for (int i = 0; pid_ > 0 && i < kReadyTries && !accepts(port_); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
}

// Without the guard, kill with -1 would signal every process the user may signal. Waiting reaps
// the child and makes sure it has ended before its storage directory can be removed.
CaldavServer::~CaldavServer() {
  if (pid_ <= 0) return;
  ::kill(pid_, SIGTERM);
  ::waitpid(pid_, nullptr, 0);
}

bool CaldavServer::listening() const {
  return pid_ > 0 && accepts(port_);
}

std::string CaldavServer::url() const {
  return "http://" + std::string(kLocalHost) + ":" + std::to_string(port_) + "/";
}

std::string CaldavServer::log() const {
  std::ifstream in(logPath_, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

CaldavWorld::CaldavWorld(TempDataDir& dir, ServerKind kind)
    : dir_(dir), kind_(kind), root_(dir.file("world")) {}

// Creating the vdir also creates root_, which must exist before the server starts because its log
// is opened there. The configuration comes last, as its URL needs the server's port. server() may
// be called only after this has run, since it dereferences the optional filled here.
std::string CaldavWorld::start(const std::vector<std::string>& extraVdirs) {
  std::filesystem::create_directories(vdir());
  for (const std::string& name : extraVdirs) {
    std::filesystem::create_directories(root_ + "/" + name + "/tasks");
  }
  std::filesystem::create_directories(root_ + "/home/.config/vdirsyncer");
  server_.emplace(kind_, root_);
  if (!server_->listening()) {
    return std::string(programOf(kind_)) + " did not start: " + server_->log();
  }
  writeText(root_ + "/home/.config/vdirsyncer/config",
            vdirsyncerConfig(root_, server_->url(), extraVdirs));
  return "";
}

// The command is wrapped in single quotes, so it must contain none itself; double quotes are fine.
// Variables in it, such as $CAL, are expanded by the inner sh and see the values set here. The
// directories are unquoted and must hold no spaces. ORVANTE_BIN_DIR leads PATH, so an orv there is
// found before an installed one.
ToolRun CaldavWorld::shell(const std::string& command) const {
  std::string home = root_ + "/home";
  std::string line = "cd " + root_ + " && PATH=" + ORVANTE_BIN_DIR + ":$PATH HOME=" + home +
                     " XDG_CONFIG_HOME=" + home + "/.config XDG_CACHE_HOME=" + home +
                     "/.cache XDG_DATA_HOME=" + home + "/.local CAL=" + dir_.prefix() +
                     " ORVANTE_VDIR=" + vdir() + " sh -c '" + command + "' </dev/null 2>&1";
  ToolRun run{-1, ""};
  FILE* pipe = ::popen(line.c_str(), "r");
  if (!pipe) return run;
  char buffer[4096];
  // Reads to the end of output before pclose, which would otherwise close the pipe on a command
  // still writing.
  for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) {
    run.out.append(buffer, n);
  }
  int status = ::pclose(pipe);
  // A command that exits with 1 gives 1; a shell ended by a signal gives -1, the same as a failed
  // popen.
  run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return run;
}

ToolRun CaldavWorld::orvSync() const {
  return shell("orv --sync");
}

// The first sync fetches the server's changes for orv to merge, the second sends the result out. A
// failing step stops the rest and its status is the one returned.
ToolRun CaldavWorld::timerLine() const {
  return shell("vdirsyncer sync && orv --sync && vdirsyncer sync");
}

}  // namespace orvante::test
