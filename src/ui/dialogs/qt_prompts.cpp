/*
 * Maps the project's prompt interface onto modal Qt message boxes and a file dialog, each parented
 * to FParent and titled with the application name. Each question reduces its Qt button result to
 * the three-valued TSaveAnswer. A button other than the positive or negative one, or closing the
 * box, becomes Cancel. ChooseFile builds its dialog from a TFileDialogDesc: QtFilter turns the
 * pipe-separated filter into Qt's form, and FStartFolder supplies the first directory.
 */
#include "dialogs/qt_prompts.h"

#include <QApplication>
#include <QFileDialog>
#include <QFileInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QStringList>

namespace korvo::ui {

void TQtPrompts::ShowMessage(const std::string& text) {
    QMessageBox::information(FParent, QApplication::applicationName(), QString::fromStdString(text),
                             QMessageBox::Ok);
}

void TQtPrompts::ShowError(const std::string& text) {
    QMessageBox::critical(FParent, QApplication::applicationName(), QString::fromStdString(text),
                          QMessageBox::Ok);
}

// Yes is the default button, so Enter answers Yes.
TSaveAnswer TQtPrompts::AskSave(const std::string& question) {
    const auto answer =
        QMessageBox::question(FParent, QApplication::applicationName(), QString::fromStdString(question),
                              QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel, QMessageBox::Yes);
    if (answer == QMessageBox::Yes)
        return TSaveAnswer::Yes;
    if (answer == QMessageBox::No)
        return TSaveAnswer::No;
    return TSaveAnswer::Cancel;
}

// Save maps to Yes and Discard to No, so callers handle this box exactly like AskSave.
TSaveAnswer TQtPrompts::AskSaveOrDiscard(const std::string& question) {
    const auto answer = QMessageBox::warning(
        FParent, QApplication::applicationName(), QString::fromStdString(question),
        QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, QMessageBox::Save);
    if (answer == QMessageBox::Save)
        return TSaveAnswer::Yes;
    if (answer == QMessageBox::Discard)
        return TSaveAnswer::No;
    return TSaveAnswer::Cancel;
}

TSaveAnswer TQtPrompts::AskRestore(const std::string& question) {
    QMessageBox box(QMessageBox::Warning, QApplication::applicationName(), QString::fromStdString(question),
                    QMessageBox::NoButton, FParent);
    // The buttons are identified by the pointers kept here, not by a standard button code. Later
    // is a reject-role button, so Later, Escape and closing the box all fall through to Cancel.
    QPushButton* restore = box.addButton(QStringLiteral("&Restore"), QMessageBox::AcceptRole);
    QPushButton* discard = box.addButton(QMessageBox::Discard);
    box.addButton(QStringLiteral("&Later"), QMessageBox::RejectRole);
    box.setDefaultButton(restore);
    box.exec();
    if (box.clickedButton() == restore)
        return TSaveAnswer::Yes;
    if (box.clickedButton() == discard)
        return TSaveAnswer::No;
    return TSaveAnswer::Cancel;
}

QString TQtPrompts::QtFilter(const char* filter) {
    // A null filter becomes an empty string, which splits into a single part and so yields no pair
    // and an empty result.
    const QStringList parts = QString::fromUtf8(filter ? filter : "").split(QLatin1Char('|'));
    QStringList out;
    // Parts are taken as name/pattern pairs, and an unpaired last part is dropped: "A|*.a|B" gives
    // "A (*.a)".
    for (qsizetype i = 0; i + 1 < parts.size(); i += 2)
        out << parts[i] + QStringLiteral(" (") + parts[i + 1] + QLatin1Char(')');
    return out.join(QStringLiteral(";;"));
}

std::optional<std::string> TQtPrompts::ChooseFile(const TFileDialogDesc& dialog,
                                                  const std::string& initialName) {
    QFileDialog fd(FParent, QString::fromUtf8(dialog.Title));
    fd.setNameFilter(QtFilter(dialog.Filter));
    QString ext = QString::fromUtf8(dialog.DefaultExt);
    // The leading dot is stripped so that ".plp" and "plp" give the same default suffix.
    if (ext.startsWith(QLatin1Char('.')))
        ext.remove(0, 1);
    fd.setDefaultSuffix(ext);
    if (dialog.Save) {
        fd.setAcceptMode(QFileDialog::AcceptSave);
        fd.setFileMode(QFileDialog::AnyFile);
    } else {
        fd.setAcceptMode(QFileDialog::AcceptOpen);
        fd.setFileMode(QFileDialog::ExistingFile);
    }
    // The start folder is set first. The directory of an absolute initialName then overrides it,
    // while a relative name only preselects the file name.
    const QString start = FStartFolder ? FStartFolder() : QString();
    if (!start.isEmpty())
        fd.setDirectory(start);
    if (!initialName.empty()) {
        const QFileInfo fi(QString::fromStdString(initialName));
        if (fi.isAbsolute())
            fd.setDirectory(fi.absolutePath());
        fd.selectFile(fi.fileName());
    }
    // A cancelled dialog and an empty selection both give nullopt; otherwise the first selected
    // path is returned.
    if (fd.exec() != QDialog::Accepted || fd.selectedFiles().isEmpty())
        return std::nullopt;
    return fd.selectedFiles().first().toStdString();
}

} // namespace korvo::ui
