#pragma once
// The staged archive tree as the makers and checks see it: folders, items, frame numbers.

#include "Image.h"
#include "Kim.h"

#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace trm {

// The first run of decimal digits in an item name, 0 when there is none.
int FrameNumber(const std::string& itemName);
std::string Upper(std::string s);
// "PNG" for "FRAME01.PNG"; empty without a dot.
std::string Extension(const std::string& fileName);
std::string Stem(const std::string& fileName);
bool IsImageExtension(const std::string& upperExt);

class ArchiveTree {
public:
    explicit ArchiveTree(std::filesystem::path root) : root_(std::move(root)) {}
    const std::filesystem::path& Root() const { return root_; }
    // Resolves an archive path ("kim/game/x.png", "GAME\\IMAGES") without regard to case.
    bool Resolve(const std::string& archivePath, std::filesystem::path& out) const;
    bool LoadPicture(const std::string& archivePath, Image& out) const;
    // Reads an image item: PNG directly, KIM through the composer (texts left undrawn).
    bool LoadFrame(const std::filesystem::path& file, Image& out, KimResult* kim = nullptr) const;

private:
    std::filesystem::path root_;
};

// The image set a folder becomes: GAME/IMAGES/BUTTONS/OK -> GAME_BUTTONS_OK.
std::string SetNameOf(const std::filesystem::path& relativeFolder);

// Text ids with their English wording and the files behind the script face names,
// read from the text list kept beside the asset sources.
struct TextList {
    std::map<std::string, std::string> texts;  // upper-case id -> text
    std::map<std::string, std::string> fonts;  // face name -> archive path of its file
    bool Load(const std::string& path, std::string* err = nullptr);
};

}  // namespace trm
