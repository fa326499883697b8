// The open and save dialogs of setup files: one type group, labelled in the
// language the settings choose at the moment the dialog opens.
#pragma once

#include <QFuture>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "services/platform/file_dialogs.h"

namespace wendlemark {

class SetupFileApi {
public:
    static constexpr std::string_view kExtension = "json";
    static constexpr std::string_view kSuggestedName = "wendlemark-setup.json";

    // The label of the type group, asked afresh at every opening.
    using LabelSource = std::function<std::string()>;

    // throw ArgumentError (no dialogs or no label source)
    SetupFileApi(std::shared_ptr<FileDialogs> dialogs, LabelSource label);

    // The file to import, or none when the user cancelled.
    QFuture<std::optional<std::string>> open();
    // The path to export to, or none when the user cancelled.
    QFuture<std::optional<std::string>> save();

private:
    FileTypeGroup types() const;

    std::shared_ptr<FileDialogs> dialogs_;
    LabelSource label_;
};

}  // namespace wendlemark
