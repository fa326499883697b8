/*
 * Builds the type group anew for each dialog, so a changed label shows the next time, and hands
 * the dialogs' own future straight to the caller.
 */
#include "services/setup/setup_file_api.h"

#include <utility>

#include "util/errors.h"

namespace wendlemark {

SetupFileApi::SetupFileApi(std::shared_ptr<FileDialogs> dialogs, LabelSource label)
    : dialogs_(std::move(dialogs)), label_(std::move(label)) {
    // An empty label source would otherwise throw only when types calls it.
    if (!dialogs_ || !label_)
        throw ArgumentError("The setup file dialogs need the file dialogs and a label source");
}

FileTypeGroup SetupFileApi::types() const {
    return FileTypeGroup{label_(), {std::string(kExtension)}};
}

QFuture<std::optional<std::string>> SetupFileApi::open() {
    return dialogs_->openFile(types());
}

QFuture<std::optional<std::string>> SetupFileApi::save() {
    return dialogs_->saveFile(types(), std::string(kSuggestedName));
}

}  // namespace wendlemark
