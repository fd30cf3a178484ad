// Time from the program's start to the window's first paint, and whether reading the vendor
// registries delays it. Each start is a process of its own (this program again, in child mode,
// through the program's own start with a hook that notes the first paint), timed from just
// before it is spawned, in three setups:
//   shipped   the registries installed; they are read on first use, off the window's thread
//   absent    the registry folder hidden (an empty folder bound over it in a private mount
//             namespace): the start without any registry file
//   eager     the registries read on the window's thread before it shows: what the start would
//             cost if the read were not deferred
// Every setup runs through the same wrapper (unshare, a bind mount: over the registry folder for
// "absent", over a spare folder otherwise), so that its cost is in all figures alike, and the
// setups take turns, so that a busy machine slows them alike.
//   build/bench/bench_startup [RUNS]
#include "discovery/VendorRegistry.h"
#include "gui/Main.h"
#include "gui/Program.h"

#include <QApplication>
#include <QEvent>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

double MonotonicMs() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return ts.tv_sec * 1e3 + ts.tv_nsec / 1e6;
}

// Child: reports the first paint of any widget as "paint MS [registry MS]" and leaves at once.
class TFirstPaint : public QObject {
public:
    double RegistryMs = -1;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && watched->isWidgetType()) {
            const bool files =
                std::filesystem::exists(std::string(TVendorRegistry::InstalledFolder()) + "/oui.csv");
            std::printf("paint %.3f registry %.3f files %d\n", MonotonicMs(), RegistryMs, files ? 1 : 0);
            std::fflush(stdout);
            std::_Exit(0);
        }
        return QObject::eventFilter(watched, event);
    }
};

int Child(int argc, char** argv, bool eager) {
    static TFirstPaint watcher;
    return RunProgram(argc, argv, [eager](TMainForm&) {
        if (eager) {
            const double start = MonotonicMs();
            (void)TVendorRegistry::Installed().Size();
            watcher.RegistryMs = MonotonicMs() - start;
        }
        qApp->installEventFilter(&watcher);
    });
}

struct TStart {
    double PaintMs = 0;
    double RegistryMs = -1;
    bool Files = false; // the registry files were there
};

// One start in setup (shipped, absent, eager); false when it gave no figure.
// empty: an empty folder; spare: another one, the bind target of the setups that keep the registries.
bool StartOnce(const std::string& self, const std::string& setup, const std::string& empty,
               const std::string& spare, TStart& result) {
    const std::string target = setup == "absent" ? TVendorRegistry::InstalledFolder() : spare;
    const std::string script = "mount --bind '" + empty + "' '" + target + "' && exec \"$0\" --child \"$1\"";
    std::vector<std::string> args = {"unshare"};
    if (geteuid() != 0) {
        args.push_back("--user");
        args.push_back("--map-root-user");
    }
    for (const char* a : {"--mount", "sh", "-c"})
        args.emplace_back(a);
    args.push_back(script);
    args.push_back(self);
    args.push_back(setup);
    std::vector<char*> argv;
    for (auto& a : args)
        argv.push_back(a.data());
    argv.push_back(nullptr);

    int out[2];
    if (pipe(out) != 0)
        return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, out[0]);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const double spawned = MonotonicMs();
    const int rc = posix_spawnp(&pid, "unshare", &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out[1]);
    if (rc != 0) {
        close(out[0]);
        return false;
    }
    std::string text;
    char buffer[256];
    for (ssize_t n; (n = read(out[0], buffer, sizeof buffer)) > 0;)
        text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    double paint = 0, registry = -1;
    int files = 0;
    if (std::sscanf(text.c_str(), "paint %lf registry %lf files %d", &paint, &registry, &files) != 3)
        return false;
    result.PaintMs = paint - spawned;
    result.RegistryMs = registry;
    result.Files = files != 0;
    return true;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && std::strcmp(argv[1], "--child") == 0) {
        const bool eager = std::strcmp(argv[2], "eager") == 0;
        int childArgc = 1;
        return Child(childArgc, argv, eager);
    }
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10;
    const std::string self = std::filesystem::canonical("/proc/self/exe").string();
    // No stored settings, layout or inventory of the user's: a home of its own, offscreen.
    char home[] = "/tmp/pl-bench-startup-XXXXXX";
    if (!mkdtemp(home)) {
        std::perror("mkdtemp");
        return 1;
    }
    const std::string empty = std::string(home) + "/no-registries";
    const std::string spare = std::string(home) + "/spare";
    std::filesystem::create_directory(empty);
    std::filesystem::create_directory(spare);
    setenv("HOME", home, 1);
    setenv("XDG_CONFIG_HOME", (std::string(home) + "/config").c_str(), 1);
    setenv("QT_QPA_PLATFORM", "offscreen", 0);

    std::printf("%-8s %6s %10s %10s %10s %12s %6s\n", "setup", "starts", "median ms", "min ms", "max ms",
                "registry ms", "files");
    const char* const setups[] = {"shipped", "absent", "eager"};
    struct TFigures {
        std::vector<double> Paints, Registries;
        bool Files = false;
    } figures[3];
    int failed = 0;
    for (int i = 0; i < runs; ++i)
        for (int k = 0; k < 3; ++k) {
            TStart start;
            if (!StartOnce(self, setups[k], empty, spare, start)) {
                ++failed;
                continue;
            }
            figures[k].Paints.push_back(start.PaintMs);
            figures[k].Files = figures[k].Files || start.Files;
            if (start.RegistryMs >= 0)
                figures[k].Registries.push_back(start.RegistryMs);
        }
    for (int k = 0; k < 3; ++k) {
        const char* setup = setups[k];
        const std::vector<double>& paints = figures[k].Paints;
        const std::vector<double>& registries = figures[k].Registries;
        const bool files = figures[k].Files;
        if (paints.empty()) {
            std::printf("%-8s %6d  no start gave a figure\n", setup, 0);
            continue;
        }
        const auto [lo, hi] = std::minmax_element(paints.begin(), paints.end());
        std::printf("%-8s %6zu %10.1f %10.1f %10.1f %12s %6s\n", setup, paints.size(), Median(paints), *lo,
                    *hi, registries.empty() ? "-" : std::to_string(Median(registries)).substr(0, 6).c_str(),
                    files ? "yes" : "no");
    }
    std::filesystem::remove_all(home);
    return failed == 0 ? 0 : 1;
}
