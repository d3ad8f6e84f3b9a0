#pragma once

#include <QMessageBox>

#include <optional>

namespace tamberlode {

// A modal message box built on the heap as a child of its parent. A theme change rebuilds
// the pages, and may do so while a box of theirs waits (a system theme switch): the page,
// and the box with it, is then deleted inside exec. A box on the stack would be deleted
// twice; this one is not, and the caller learns that its parent is gone.
class GuardedMessageBox {
public:
    // The button the user chose, or nothing when the parent went away meanwhile: then the
    // caller returns without touching itself. The text is plain unless the caller means rich
    // text: texts carry values from outside (an import's error quotes the pasted text), and
    // Qt's guess would render markup in them.
    static std::optional<QMessageBox::StandardButton> exec(
        QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
        QMessageBox::StandardButtons buttons = QMessageBox::Ok,
        QMessageBox::StandardButton defaultButton = QMessageBox::NoButton, Qt::TextFormat format = Qt::PlainText);

    // A Yes/No question with No the default; true only for Yes while the parent lives.
    static bool confirm(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text,
                        Qt::TextFormat format = Qt::PlainText);

    GuardedMessageBox() = delete;
};

} // namespace tamberlode
