// The platform's open-file, save-file and choose-folder dialogs, as the application asks
// for them. The host implements them over its toolkit and hands them to the
// application; tests answer with a path or a cancellation of their own.
#pragma once

#include <QFuture>
#include <optional>
#include <string>
#include <vector>

namespace wendlemark {

// One entry of a dialog's type list: a label and the extensions it accepts
// (without the dot).
struct FileTypeGroup {
    std::string label;
    std::vector<std::string> extensions;
};

// Main thread only. Each call shows its dialog and answers once the user has
// chosen: the path, or none when the dialog was cancelled. A dialog that
// cannot be shown fails the future.
class FileDialogs {
public:
    virtual ~FileDialogs() = default;

    // An existing file of the group's types.
    virtual QFuture<std::optional<std::string>> openFile(const FileTypeGroup& types) = 0;
    // A path to write, proposed as `suggestedName`; the group's first
    // extension is added when the user types a name without one.
    virtual QFuture<std::optional<std::string>> saveFile(const FileTypeGroup& types,
                                                         const std::string& suggestedName) = 0;
    // An existing folder, the dialog starting in `startFolder` (where the
    // platform starts when it is empty).
    virtual QFuture<std::optional<std::string>> chooseFolder(const std::string& startFolder) = 0;
};

}  // namespace wendlemark
