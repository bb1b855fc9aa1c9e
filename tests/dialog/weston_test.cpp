// The real program under weston's X window manager (weston on its headless
// back end, with Xwayland started for the program): its picture must come up
// centred on weston's output. Weston places an X window where the window
// was created, so this catches a window made in one place and moved before
// it was first shown. What the output shows is read from weston's own
// screenshot.
#include <gtest/gtest.h>

#include <png.h>
#include <signal.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "xtest_support.h"

namespace {

using xtest::Box;

constexpr char TITLE[] = "Virudarazed's Particles";
constexpr int WIDTH = 1280, HEIGHT = 1024;
constexpr int TIMEOUT_MS = xtest::PATIENCE_MS;

std::string slurp(const std::string &path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

// An RGBA picture, 0xAARRGGBB per pixel.
struct Picture {
    int width = 0, height = 0;
    std::vector<uint32_t> pixels;
};

bool readPng(const std::string &path, Picture &picture) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    image.format = PNG_FORMAT_BGRA; // little-endian words of 0xAARRGGBB
    picture.width = static_cast<int>(image.width);
    picture.height = static_cast<int>(image.height);
    picture.pixels.assign(static_cast<size_t>(picture.width) * picture.height, 0);
    const bool ok = png_image_finish_read(&image, nullptr, picture.pixels.data(), 0, nullptr) != 0;
    png_image_free(&image);
    return ok;
}

// The bounding box of the pixels that can only be the picture's: opaque,
// with no blue, as its black and its fire are. The desktop is blue, and
// weston's shadow around the window is the desktop darkened.
Box pictureBox(const Picture &p) {
    Box box = {p.width, p.height, 0, 0};
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            const uint32_t px = p.pixels[static_cast<size_t>(y) * p.width + x];
            if ((px >> 24) != 0xFF || (px & 0xFF) != 0) continue;
            box = {std::min(box.left, x), std::min(box.top, y), std::max(box.right, x + 1),
                   std::max(box.bottom, y + 1)};
        }
    return box.right ? box : Box{0, 0, 0, 0};
}

class WestonTest : public ::testing::Test {
protected:
    std::string dir, socket, xDisplay;
    xtest::Child weston, program;
    Display *display = nullptr;

    void SetUp() override {
        // A window asked about may be gone by the time the question arrives.
        XSetErrorHandler([](Display *, XErrorEvent *) { return 0; });
        char pattern[] = "/tmp/particles-weston-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern; // mode 0700, as XDG_RUNTIME_DIR must be
        socket = "particles-" + std::to_string(getpid());
        // Nothing but the shell and the X window manager: no panel, no
        // lock screen, no on-screen keyboard, no blanking when idle.
        std::ofstream(dir + "/weston.ini") << "[core]\nxwayland=true\nidle-time=0\n"
                                              "[shell]\nbackground-color=0xff3a6ea5\npanel-position=none\n"
                                              "locking=false\n"
                                              "[input-method]\npath=\n";
        // --debug offers the screenshot interface weston-screenshooter uses.
        weston = xtest::spawn({"/usr/bin/weston", "--backend=headless-backend.so", "--use-pixman", "--debug",
                               "--xwayland", "--width=" + std::to_string(WIDTH), "--height=" + std::to_string(HEIGHT),
                               "--config=" + dir + "/weston.ini", "--socket=" + socket, "--log=" + dir + "/weston.log"},
                              {"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY", "DISPLAY"});
        // Weston names the X display it listens on; Xwayland starts when
        // the first X client connects.
        const std::string marker = "listening on display ";
        ASSERT_TRUE(xtest::waitFor(
            [&] {
                const std::string log = slurp(dir + "/weston.log");
                const size_t at = log.find(marker);
                if (at == std::string::npos) return false;
                const size_t end = log.find_first_not_of(":0123456789", at + marker.size());
                if (end == std::string::npos) return false;
                xDisplay = log.substr(at + marker.size(), end - at - marker.size());
                return true;
            },
            TIMEOUT_MS))
            << "weston did not start: " << weston.errText << slurp(dir + "/weston.log");
        ASSERT_TRUE(xtest::waitFor([&] { return (display = XOpenDisplay(xDisplay.c_str())) != nullptr; }, TIMEOUT_MS))
            << "no Xwayland on " << xDisplay;
    }

    void TearDown() override {
        xtest::stop(program);
        if (display) XCloseDisplay(display);
        // Asked to end, weston ends its Xwayland and removes the display's lock.
        if (weston.pid > 0 && !weston.exited) kill(weston.pid, SIGTERM);
        if (!xtest::waitExit(weston, TIMEOUT_MS)) xtest::stop(weston);
        if (!dir.empty()) std::filesystem::remove_all(dir);
    }

    // weston-screenshooter names its file after the time it was taken.
    static bool isScreenshot(const std::filesystem::directory_entry &entry) {
        return entry.path().filename().string().starts_with("wayland-screenshot-");
    }
    void removeScreenshots() {
        std::vector<std::filesystem::path> old;
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (isScreenshot(entry)) old.push_back(entry.path());
        for (const auto &path : old) std::filesystem::remove(path);
    }

    // Weston's screenshot of its output, in `dir`; false when none came.
    bool screenshot(Picture &picture) {
        removeScreenshots();
        xtest::Child shooter = xtest::spawn(
            {"/bin/sh", "-c", "cd \"$0\" && exec /usr/bin/weston-screenshooter", dir},
            {"XDG_RUNTIME_DIR=" + dir, "WAYLAND_DISPLAY=" + socket});
        if (!xtest::waitExit(shooter, TIMEOUT_MS)) {
            xtest::stop(shooter);
            return false;
        }
        for (const auto &entry : std::filesystem::directory_iterator(dir))
            if (isScreenshot(entry)) return readPng(entry.path(), picture);
        return false;
    }
};

TEST_F(WestonTest, ThePictureComesUpCentredOnTheOutput) {
    program = xtest::spawn({PARTICLES_PROGRAM}, {"DISPLAY=" + xDisplay, "WAYLAND_DISPLAY"});
    ASSERT_TRUE(xtest::waitFor(
        [&] {
            const ::Window w = xtest::findWindowByName(display, TITLE);
            return w && xtest::viewable(display, w);
        },
        TIMEOUT_MS))
        << "the picture's window never showed; stderr: " << program.errText;
    const Box expected = {(WIDTH - 400) / 2, (HEIGHT - 300) / 2, (WIDTH + 400) / 2, (HEIGHT + 300) / 2};
    Box seen{};
    int shots = 0;
    // A screenshot may come before the first frame is drawn or placed.
    const bool centred = xtest::waitFor(
        [&] {
            // Only the program's windows and weston's own are on the output.
            xtest::expectNoStrangers(display);
            Picture picture;
            if (!screenshot(picture)) return false;
            ++shots;
            if (picture.width != WIDTH || picture.height != HEIGHT) return false;
            seen = pictureBox(picture);
            return seen == expected;
        },
        TIMEOUT_MS);
    EXPECT_TRUE(centred) << "after " << shots << " screenshots the picture covers " << xtest::describe(seen)
                         << " instead of " << xtest::describe(expected) << "; stderr: " << program.errText;
}

} // namespace
