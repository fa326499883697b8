/*
 * Drives the Linux file dialogs the way a user would, checking both how the Qt dialog is set up
 * and what it answers. Each request hands back a future while its dialog is still open, so a test
 * finds the visible dialog among the application's top-level widgets, selects a path, closes the
 * dialog and then waits for the future. Accepting gives the chosen path as a string, rejecting
 * gives nullopt. The order matters: nothing but the test closes the dialog, so waiting for the
 * answer first would bring none.
 */
#include "file_dialogs_linux.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QFileDialog>
#include <QStringList>
#include <QTemporaryDir>
#include <filesystem>
#include <fstream>
#include <string_view>

#include "tests/wait_for.h"

namespace wendlemark {
namespace {

const FileTypeGroup kSetupFiles{"Wendlemark setup", {"json"}};

// The one dialog on screen, once it is there.
QFileDialog* shownDialog() {
    // Stays null when the wait gives up, which is why callers assert on the result before they use
    // it.
    QFileDialog* found = nullptr;
    testkit::waitUntil([&] {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            auto* dialog = qobject_cast<QFileDialog*>(widget);
            // The cast gives null for widgets of other classes. Hidden dialogs are passed over, so
            // one that was closed earlier cannot be taken for the current one.
            if (dialog && dialog->isVisible())
                found = dialog;
        }
        return found != nullptr;
    });
    return found;
}

TEST(FileDialogsLinuxTest, TheOpenDialogOffersTheGroupAndAnswersTheChosenFile) {
    QTemporaryDir dir;
    const std::filesystem::path file =
        std::filesystem::path(dir.path().toStdString()) / "setup.json";
    // The file has to exist because the dialog is in ExistingFile mode. The temporary stream
    // closes it at the end of this statement.
    std::ofstream(file) << "{}";
    FileDialogsLinux dialogs;

    QFuture<std::optional<std::string>> answer = dialogs.openFile(kSetupFiles);
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Wendlemark setup (*.json)"});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptOpen);
    EXPECT_EQ(dialog->fileMode(), QFileDialog::ExistingFile);
    dialog->selectFile(QString::fromStdString(file.string()));
    // QFileDialog declares accept() protected while QDialog has it public. The call through the
    // base is virtual, so it still runs the file dialog's own checks.
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does

    EXPECT_EQ(testkit::waitFor(answer), file.string());
}

TEST(FileDialogsLinuxTest, TheSaveDialogProposesTheNameAndAddsTheExtension) {
    QTemporaryDir dir;
    const std::filesystem::path folder(dir.path().toStdString());
    FileDialogsLinux dialogs;

    QFuture<std::optional<std::string>> answer =
        dialogs.saveFile(kSetupFiles, "wendlemark-setup.json");
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->nameFilters(), QStringList{"Wendlemark setup (*.json)"});
    EXPECT_EQ(dialog->acceptMode(), QFileDialog::AcceptSave);
    EXPECT_EQ(dialog->defaultSuffix(), "json");
    ASSERT_FALSE(dialog->selectedFiles().isEmpty());
    EXPECT_TRUE(dialog->selectedFiles().first().endsWith("/wendlemark-setup.json"));
    // The name is given without an extension on purpose: the default suffix "json" has to turn
    // "mine" into the "mine.json" expected below.
    dialog->selectFile(QString::fromStdString((folder / "mine").string()));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does

    EXPECT_EQ(testkit::waitFor(answer), (folder / "mine.json").string());
}

TEST(FileDialogsLinuxTest, TheFolderDialogShowsFoldersOnlyAndAnswersTheChosenFolder) {
    QTemporaryDir dir;
    const std::filesystem::path folder = std::filesystem::path(dir.path().toStdString()) / "Photos";
    std::filesystem::create_directory(folder);
    FileDialogsLinux dialogs;

    QFuture<std::optional<std::string>> answer = dialogs.chooseFolder(dir.path().toStdString());
    QFileDialog* dialog = shownDialog();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->directory().absolutePath(), dir.path()) << "where it was asked to start";
    EXPECT_EQ(dialog->fileMode(), QFileDialog::Directory);
    EXPECT_TRUE(dialog->testOption(QFileDialog::ShowDirsOnly));
    dialog->selectFile(QString::fromStdString(folder.string()));
    static_cast<QDialog*>(dialog)->accept();  // as the dialog's own button does

    EXPECT_EQ(testkit::waitFor(answer), folder.string());
}

TEST(FileDialogsLinuxTest, ACancelledDialogAnswersNone) {
    FileDialogsLinux dialogs;
    // One FileDialogsLinux serves all three rounds, so this also checks that a cancelled dialog
    // does not block the next one.
    for (const char* kind : {"open", "save", "folder"}) {
        SCOPED_TRACE(kind);
        const std::string_view which = kind;
        QFuture<std::optional<std::string>> answer =
            which == "save"     ? dialogs.saveFile(kSetupFiles, "wendlemark-setup.json")
            : which == "folder" ? dialogs.chooseFolder("")
                                : dialogs.openFile(kSetupFiles);
        QFileDialog* dialog = shownDialog();
        ASSERT_NE(dialog, nullptr);
        dialog->reject();
        EXPECT_EQ(testkit::waitFor(answer), std::nullopt);
    }
}

}  // namespace
}  // namespace wendlemark
