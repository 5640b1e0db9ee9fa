// Walks the staged archive tree and checks it against the expectations kept beside the asset
// sources: the sets the code names, with their frames and sizes, the screens, the fonts, and
// the rules the engine imposes on every item (names, frame numbers, the colour key).

#include "Archive.h"
#include "Image.h"
#include "Kim.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

namespace fs = std::filesystem;
using namespace trm;

namespace {

// TR_ARCHIVE wins over TR_BUILD, whose archive sits in a subfolder named archive. With neither
// set, the relative path is taken from the working directory of the test run.
fs::path ArchiveRoot() {
    if (const char* a = std::getenv("TR_ARCHIVE")) return a;
    if (const char* b = std::getenv("TR_BUILD")) return fs::path(b) / "archive";
    return "archive";
}

// TR_ASSET_SOURCES is a macro fixed when the test is compiled, so the environment can move the
// archive root but not the sources it is checked against.
fs::path AssetSources() { return TR_ASSET_SOURCES; }

// Expands a list such as "0-3,7" into 0, 1, 2, 3, 7, keeping the order written and any repeats. A
// range that runs backwards, such as "5-3", adds nothing. A dash marks a range wherever it stands,
// so negative numbers cannot be written.
std::vector<int> ParseFrames(const std::string& text) {
    std::vector<int> out;
    std::stringstream in(text);
    std::string part;
    while (std::getline(in, part, ',')) {
        auto dash = part.find('-');
        if (dash == std::string::npos) {
            out.push_back(std::atoi(part.c_str()));
        } else {
            for (int n = std::atoi(part.substr(0, dash).c_str()); n <= std::atoi(part.substr(dash + 1).c_str()); ++n)
                out.push_back(n);
        }
    }
    return out;
}

// Splits "800x600" at the first x into w = 800 and h = 600. Without an x it returns false and
// leaves w and h as they were, so callers must test the result before using them.
bool ParseSize(const std::string& text, int& w, int& h) {
    auto x = text.find('x');
    if (x == std::string::npos) return false;
    w = std::atoi(text.substr(0, x).c_str());
    h = std::atoi(text.substr(x + 1).c_str());
    return true;
}

// One line of expectations.txt. The kind decides which test reads the entry and what the other
// fields mean; a file entry has no name, only a path.
struct Expectation {
    std::string kind, name, path;  // path: folder of a set, item name of a screen, file path
    // Holds the key=value tokens after the path. A bare word such as exact is stored with no value
    // and is tested by presence alone.
    std::map<std::string, std::string> checks;
    // Counts from 1 and goes into the trace messages, so a failure points at the line that asked
    // for the check.
    int line = 0;
};

// Reads the list afresh for each test that needs it. A file that cannot be opened gives an empty
// list, which the set test turns into a failure.
std::vector<Expectation> LoadExpectations() {
    std::vector<Expectation> out;
    std::ifstream f(AssetSources() / "expectations.txt");
    std::string line;
    int no = 0;
    while (std::getline(f, line)) {
        // Counted before blank lines and # comments are skipped, so the number matches the one an
        // editor shows.
        ++no;
        if (line.empty() || line[0] == '#') continue;
        std::istringstream in(line);
        Expectation e;
        e.line = no;
        in >> e.kind;
        if (e.kind == "file") {
            in >> e.path;
        } else {
            in >> e.name >> e.path;
        }
        std::string tok;
        while (in >> tok) {
            auto eq = tok.find('=');
            // Splits at the first equals sign only: size=24x24 becomes the key size with the value
            // 24x24. A key given twice on one line keeps its last value.
            e.checks[eq == std::string::npos ? tok : tok.substr(0, eq)] = eq == std::string::npos ? "" : tok.substr(eq + 1);
        }
        out.push_back(e);
    }
    return out;
}

// One image of a set. A file that fails to load stays in the list with ok false, so the test can
// name it instead of finding a hole.
struct Frame {
    fs::path file;
    int number = 0;
    Image img;
    KimResult kim;
    bool ok = false;
};

// Gathers the images directly inside dir, without descending into subfolders, and ignores files
// whose extension is not an image's.
std::vector<Frame> LoadFrames(const ArchiveTree& tree, const fs::path& dir) {
    std::vector<Frame> frames;
    for (const auto& e : fs::directory_iterator(dir)) {
        if (!e.is_regular_file() || !IsImageExtension(Extension(e.path().filename().string()))) continue;
        Frame fr;
        fr.file = e.path();
        fr.number = FrameNumber(Stem(e.path().filename().string()));
        fr.ok = tree.LoadFrame(e.path(), fr.img, &fr.kim);
        frames.push_back(std::move(fr));
    }
    // Directory iteration has no defined order. Sorting makes the first element the lowest frame
    // number, which the outline check uses as its reference.
    std::sort(frames.begin(), frames.end(), [](const Frame& a, const Frame& b) { return a.number < b.number; });
    return frames;
}

// Compares which pixels are the transparent key and ignores all other colour differences, so a
// recoloured frame still matches. Sizes are compared first because the loop reads both images at
// the same coordinates.
bool SameOutline(const Image& a, const Image& b) {
    if (a.w != b.w || a.h != b.h) return false;
    for (int y = 0; y < a.h; ++y)
        for (int x = 0; x < a.w; ++x) {
            const uint8_t* p = a.At(x, y);
            const uint8_t* q = b.At(x, y);
            if (IsKey(p[0], p[1], p[2]) != IsKey(q[0], q[1], q[2])) return false;
        }
    return true;
}

// Shared by all the tests here. A fatal failure in SetUp makes GoogleTest skip the test body, so
// an unstaged archive gives one clear message per test.
class ArchiveTreeTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(fs::is_directory(root_)) << root_ << " is not staged: build the target tr_archive_stage";
    }
    // Must stay declared before tree_, which is built from it; members are initialised in the
    // order of their declaration.
    fs::path root_ = ArchiveRoot();
    ArchiveTree tree_{root_};
};

// Checks each set entry in turn. EXPECT failures and a missing folder let the loop go on to later
// sets, while an ASSERT ends the whole test.
TEST_F(ArchiveTreeTest, ExpectedSetsHaveTheirFramesAndSizes) {
    auto expectations = LoadExpectations();
    ASSERT_FALSE(expectations.empty()) << "no expectations read from " << AssetSources() / "expectations.txt";
    for (const auto& e : expectations) {
        if (e.kind != "set") continue;
        SCOPED_TRACE("expectations.txt:" + std::to_string(e.line) + " " + e.name);
        EXPECT_EQ(SetNameOf(fs::path(e.path)), e.name) << "the folder does not become the set the code names";
        fs::path dir;
        if (!tree_.Resolve(e.path, dir) || !fs::is_directory(dir)) {
            ADD_FAILURE() << e.path << " is missing";
            continue;
        }
        auto frames = LoadFrames(tree_, dir);
        ASSERT_FALSE(frames.empty()) << e.path << " holds no image";
        std::set<int> numbers;
        for (const auto& fr : frames) {
            EXPECT_TRUE(fr.ok) << fr.file << " does not load";
            // The insert reports false when the number is already there, which is how two files
            // claiming one frame are caught.
            EXPECT_TRUE(numbers.insert(fr.number).second) << "frame " << fr.number << " twice in " << e.path;
            // A file with -IL or _IL in its name counts as loaded on demand. Such a file is
            // accepted only in a set whose entry carries the loadframe word.
            bool onDemand = Upper(fr.file.filename().string()).find("-IL") != std::string::npos ||
                            Upper(fr.file.filename().string()).find("_IL") != std::string::npos;
            if (onDemand) {
                EXPECT_TRUE(e.checks.count("loadframe")) << fr.file << " would be skipped: the code loads this set whole";
            }
        }
        // Finds a frame by number, or gives null when there is none. The pointer refers into
        // frames, which must not be changed while it is in use.
        auto frame = [&](int n) -> const Frame* {
            for (const auto& fr : frames)
                if (fr.number == n) return &fr;
            return nullptr;
        };
        if (e.checks.count("frames")) {
            auto want = ParseFrames(e.checks.at("frames"));
            for (int n : want) EXPECT_NE(frame(n), nullptr) << "frame " << n << " is missing";
            // Takes effect only together with frames. Comparing as sets makes extra frames fail
            // too, while the order and repeats of the written list do not matter.
            if (e.checks.count("exact")) {
                EXPECT_EQ(numbers, std::set<int>(want.begin(), want.end())) << "frames other than " << e.checks.at("frames");
            }
        }
        if (e.checks.count("nogaps")) {
            // The set is sorted and cannot be empty after the assertion above, so its ends are the
            // lowest and highest frames. Frames 0, 1 and 3 report a gap at 2; the numbering need
            // not start at 0.
            for (int n = *numbers.begin(); n <= *numbers.rbegin(); ++n) EXPECT_TRUE(numbers.count(n)) << "gap at frame " << n;
        }
        // Handles the checks that carry a size or a frame list. Keys dealt with above, such as
        // frames and nogaps, match no branch here.
        for (const auto& [key, value] : e.checks) {
            int w, h;
            if (key == "size") {
                ASSERT_TRUE(ParseSize(value, w, h));
                for (const auto& fr : frames)
                    EXPECT_TRUE(fr.img.w == w && fr.img.h == h) << fr.file << " is " << fr.img.w << "x" << fr.img.h << ", not " << value;
            } else if (key.rfind("size.", 0) == 0) {
                ASSERT_TRUE(ParseSize(value, w, h));
                // The key size.3 applies to frame 3 alone: the five characters of the prefix are
                // cut off and the rest is the number.
                const Frame* fr = frame(std::atoi(key.substr(5).c_str()));
                ASSERT_NE(fr, nullptr) << key;
                EXPECT_TRUE(fr->img.w == w && fr->img.h == h) << fr->file << " is " << fr->img.w << "x" << fr->img.h << ", not " << value;
            } else if (key == "maxsize") {
                ASSERT_TRUE(ParseSize(value, w, h));
                // Width and height are each held to their own limit, and a frame exactly at the
                // limit passes.
                for (const auto& fr : frames)
                    EXPECT_TRUE(fr.img.w <= w && fr.img.h <= h) << fr.file << " is " << fr.img.w << "x" << fr.img.h << ", over " << value;
            } else if (key == "samewidth") {
                auto list = ParseFrames(value);
                // The first number listed sets the width and must exist. Later numbers that have
                // no frame are passed over here; only the frames check reports them.
                const Frame* first = frame(list.front());
                ASSERT_NE(first, nullptr);
                for (int n : list) {
                    if (const Frame* fr = frame(n)) {
                        EXPECT_EQ(fr->img.w, first->img.w) << fr->file << " differs from frame " << list.front();
                    }
                }
            } else if (key == "outline") {
                for (const auto& fr : frames)
                    EXPECT_TRUE(SameOutline(fr.img, frames.front().img)) << fr.file << " differs in size or outline from " << frames.front().file;
            }
        }
    }
}

// For a screen the name is the folder that holds SCREENS and the path is the item name without an
// extension.
TEST_F(ArchiveTreeTest, ScreensAreFullSizeAndFoundInLookupOrder) {
    for (const auto& e : LoadExpectations()) {
        if (e.kind != "screen") continue;
        SCOPED_TRACE("expectations.txt:" + std::to_string(e.line) + " " + e.name + " " + e.path);
        // The state looks its background up as PCX, JPG, PNG, JP2 and then KIM.
        fs::path found;
        // Stops at the first extension that resolves, so the file measured below is the one the
        // lookup order would pick when several formats lie side by side.
        for (const char* ext : {"PCX", "JPG", "PNG", "JP2", "KIM"})
            if (found.empty() && tree_.Resolve(e.name + "/SCREENS/" + e.path + "." + ext, found)) break;
        ASSERT_FALSE(found.empty()) << "no background " << e.name << "/SCREENS/" << e.path;
        Image img;
        ASSERT_TRUE(tree_.LoadFrame(found, img)) << found;
        EXPECT_EQ(img.w, 800);
        EXPECT_EQ(img.h, 600);
    }
}

TEST_F(ArchiveTreeTest, ExpectedFilesArePresent) {
    for (const auto& e : LoadExpectations()) {
        if (e.kind != "file") continue;
        fs::path p;
        // The order of the conditions matters: file_size throws for a path that does not exist, so
        // it is reached only once the path is known to be a regular file.
        EXPECT_TRUE(tree_.Resolve(e.path, p) && fs::is_regular_file(p) && fs::file_size(p) > 0) << e.path << " is missing or empty";
    }
}

// Makes two walks, the first over the folder names and the second over the entries inside each
// folder. The root itself is not visited, so its own name is free.
TEST_F(ArchiveTreeTest, FolderNamesFollowTheArchiveRules) {
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        if (!e.is_directory()) continue;
        std::string name = e.path().filename().string();
        // PIECES2 passes, while Pieces and a lone A fail. Spelling out the ranges keeps the result
        // independent of the locale.
        bool ok = name.size() >= 2 && std::all_of(name.begin(), name.end(), [](char c) {
                      return (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9');
                  });
        EXPECT_TRUE(ok) << fs::relative(e.path(), root_) << ": folder names are capitals and digits, two or more";
    }
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        if (!e.is_directory()) continue;
        // Names are folded to capitals before the insert, so Frame.png and FRAME.PNG collide. A
        // case-insensitive file system could not hold both.
        std::set<std::string> names;
        for (const auto& c : fs::directory_iterator(e.path()))
            EXPECT_TRUE(names.insert(Upper(c.path().filename().string())).second)
                << c.path() << ": two entries differ only in case";
    }
}

// Keeps the number within a folder unambiguous: the extension is dropped before the number is
// read, so the same stem in two image formats counts as a clash.
TEST_F(ArchiveTreeTest, ImageFoldersHoldOneItemPerFrameNumber) {
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        if (!e.is_directory()) continue;
        auto rel = fs::relative(e.path(), root_);
        auto it = rel.begin();
        // Selects folders whose second path component is IMAGES, at any depth below it:
        // GAME/IMAGES/PIECES qualifies, GAME alone does not. The increment inside the condition
        // moves to that second component, so the order of the three tests must stay.
        if (it == rel.end() || ++it == rel.end() || Upper(it->string()) != "IMAGES") continue;
        std::map<int, fs::path> seen;
        for (const auto& c : fs::directory_iterator(e.path())) {
            if (!c.is_regular_file() || !IsImageExtension(Extension(c.path().filename().string()))) continue;
            int n = FrameNumber(Stem(c.path().filename().string()));
            // When the number is taken, emplace leaves the earlier entry in place, so the message
            // can name both files.
            auto [at, fresh] = seen.emplace(n, c.path());
            EXPECT_TRUE(fresh) << c.path() << " and " << at->second << " are both frame " << n;
        }
    }
}

// Walks all PNG and KIM files under the root. The text list is loaded first, since the KIM checks
// below have nothing to compare with if it cannot be read.
TEST_F(ArchiveTreeTest, NoImageHoldsNearKeyColoursAndScriptsResolve) {
    TextList texts;
    std::string err;
    ASSERT_TRUE(texts.Load((AssetSources() / "kim-texts.txt").string(), &err)) << err;
    int images = 0;
    for (const auto& e : fs::recursive_directory_iterator(root_)) {
        if (!e.is_regular_file()) continue;
        std::string ext = Extension(e.path().filename().string());
        if (ext != "PNG" && ext != "KIM") continue;
        ++images;
        Image img;
        KimResult kim;
        bool loaded = tree_.LoadFrame(e.path(), img, &kim);
        EXPECT_TRUE(loaded) << e.path() << " does not load";
        // A failed load leaves no pixels or script worth checking, so the walk moves on after
        // recording it.
        if (!loaded) continue;
        // Counted over the whole image so that a bad picture gives one failure with its pixel
        // count, not one for each pixel.
        long near = 0;
        for (int y = 0; y < img.h; ++y)
            for (int x = 0; x < img.w; ++x) {
                const uint8_t* p = img.At(x, y);
                if (IsNearKey(p[0], p[1], p[2])) ++near;
            }
        EXPECT_EQ(near, 0) << e.path() << ": pixels a 16-bit display would turn transparent";
        if (ext != "KIM") continue;
        EXPECT_TRUE(kim.problems.empty()) << e.path() << ": " << (kim.problems.empty() ? "" : kim.problems.front());
        for (const auto& t : kim.texts) {
            // Ids are folded to capitals before the lookup, whereas the font on the next line must
            // match exactly as written.
            EXPECT_TRUE(texts.texts.count(Upper(t.id))) << e.path() << ": text id " << t.id << " is not in kim-texts.txt";
            EXPECT_TRUE(texts.fonts.count(t.font)) << e.path() << ": face " << t.font << " is not in kim-texts.txt";
        }
    }
    // Without this, a walk that met no images would pass with nothing checked.
    EXPECT_GT(images, 0) << "no images staged under " << root_;
}

}  // namespace
