#pragma once

#include "services/platform/file_dialogs.h"

class QWindow;

namespace wendlemark {

// The open, save and folder dialogs on Linux: QFileDialog, which shows the
// desktop's own dialog where the platform theme offers one (the portal, GTK)
// and Qt's widget dialog elsewhere. The type group becomes the one name
// filter "<label> (*.<ext> …)"; a save dialog proposes the suggested name
// and adds the group's first extension to a name typed without one. The
// dialogs are application-modal and leave the event loop running. Needs a
// QApplication.
class FileDialogsLinux final : public FileDialogs {
public:
    // The dialogs stay above `transientParent` (the main window) when given;
    // it must outlive every dialog shown.
    explicit FileDialogsLinux(QWindow* transientParent = nullptr);

    QFuture<std::optional<std::string>> openFile(const FileTypeGroup& types) override;
    QFuture<std::optional<std::string>> saveFile(const FileTypeGroup& types,
                                                 const std::string& suggestedName) override;
    QFuture<std::optional<std::string>> chooseFolder(const std::string& startFolder) override;

private:
    QWindow* transientParent_;
};

}  // namespace wendlemark
