/*
 * A modal dialog that lists scenario file paths, each with a check box, and hands them back after
 * exec. Each item shows its path with native separators but stores the path as given in
 * Qt::UserRole, and Files and CheckedFiles read that role back in list order. New paths are
 * checked on entry and duplicates are dropped. Remove is enabled only while there is a current
 * row, and Run only while at least one file is checked.
 */
#include "scenario/scenario_chooser.h"

#include <QDialogButtonBox>
#include <QDir>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QVBoxLayout>

namespace korvo::ui {

namespace {

const TFileDialogDesc kScenarioDialog{TFileDialogKind::OpenFile, "Add scenario file", ".toml",
                                      "Scenario files|*.toml|All files|*", false};

} // namespace

TScenarioChooser::TScenarioChooser(const std::vector<std::string>& files, IProjectPrompts& prompts,
                                   QWidget* parent)
    : QDialog(parent), FPrompts(prompts) {
    setObjectName(QStringLiteral("ScenarioChooser"));
    setWindowTitle(tr("Run Tests"));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(tr("Scenario files of the project (checked ones run):"), this));
    auto* row = new QHBoxLayout;
    FList = new QListWidget(this);
    FList->setObjectName(QStringLiteral("ScenarioFiles"));
    FList->setMinimumSize(460, 160);
    row->addWidget(FList, 1);
    auto* buttons = new QVBoxLayout;
    auto* add = new QPushButton(tr("&Add..."), this);
    FRemove = new QPushButton(tr("&Remove"), this);
    buttons->addWidget(add);
    buttons->addWidget(FRemove);
    buttons->addStretch(1);
    row->addLayout(buttons);
    layout->addLayout(row, 1);
    auto* box = new QDialogButtonBox(QDialogButtonBox::Cancel, this);
    FRun = box->addButton(tr("&Run"), QDialogButtonBox::AcceptRole);
    FRun->setDefault(true);
    layout->addWidget(box);

    connect(add, &QPushButton::clicked, this, &TScenarioChooser::AddFile);
    connect(FRemove, &QPushButton::clicked, this, &TScenarioChooser::RemoveFile);
    connect(box, &QDialogButtonBox::accepted, this, &QDialog::accept);
    connect(box, &QDialogButtonBox::rejected, this, &QDialog::reject);
    connect(FList, &QListWidget::itemChanged, this, &TScenarioChooser::UpdateButtons);
    connect(FList, &QListWidget::currentRowChanged, this, &TScenarioChooser::UpdateButtons);
    // Every file passed in starts checked, and the first row is made current so Remove is usable
    // straight away.
    for (const std::string& f : files)
        AddItem(f, true);
    if (FList->count() > 0)
        FList->setCurrentRow(0);
    UpdateButtons();
}

// Compares against the stored paths, so a path already listed is not added again, not even with a
// different check state.
void TScenarioChooser::AddItem(const std::string& file, bool checked) {
    for (const std::string& f : Files())
        if (f == file)
            return;
    auto* item = new QListWidgetItem(QDir::toNativeSeparators(QString::fromStdString(file)), FList);
    // The stored role keeps the path exactly as given; only the shown text uses native separators.
    item->setData(Qt::UserRole, QString::fromStdString(file));
    item->setFlags(item->flags() | Qt::ItemIsUserCheckable);
    item->setCheckState(checked ? Qt::Checked : Qt::Unchecked);
}

std::vector<std::string> TScenarioChooser::Files() const {
    std::vector<std::string> out;
    for (int i = 0; i < FList->count(); ++i)
        out.push_back(FList->item(i)->data(Qt::UserRole).toString().toStdString());
    return out;
}

std::vector<std::string> TScenarioChooser::CheckedFiles() const {
    std::vector<std::string> out;
    for (int i = 0; i < FList->count(); ++i)
        if (FList->item(i)->checkState() == Qt::Checked)
            out.push_back(FList->item(i)->data(Qt::UserRole).toString().toStdString());
    return out;
}

void TScenarioChooser::AddFile() {
    const std::vector<std::string> files = Files();
    // The file dialog starts from the last listed file, or from nothing when the list is empty.
    const auto chosen = FPrompts.ChooseFile(kScenarioDialog, files.empty() ? std::string() : files.back());
    if (!chosen)
        return;
    // The path is normalised before the duplicate check, so "a/./b.toml" and "a/b.toml" count as
    // one file.
    AddItem(QDir::cleanPath(QString::fromStdString(*chosen)).toStdString(), true);
    // Selects the last row. This is the new item, or the last existing one when the chosen path
    // was already listed.
    FList->setCurrentRow(FList->count() - 1);
    UpdateButtons();
}

void TScenarioChooser::RemoveFile() {
    // With no current row, takeItem(-1) returns null, and deleting null does nothing.
    delete FList->takeItem(FList->currentRow());
    UpdateButtons();
}

// Also runs whenever an item changes, so ticking or unticking a box enables or disables Run.
void TScenarioChooser::UpdateButtons() {
    FRemove->setEnabled(FList->currentRow() >= 0);
    FRun->setEnabled(!CheckedFiles().empty());
}

} // namespace korvo::ui
