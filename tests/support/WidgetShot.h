#pragma once

#include <QColor>
#include <QFont>
#include <QImage>
#include <QPoint>
#include <QString>

class QWidget;

namespace tamberlode::test {

// Pictures of widgets for a person to look at, and the theme they are drawn in.
class WidgetShot {
public:
    // While it lives, the application draws in the program's UI font, as the GUI does.
    class ProgramFont {
    public:
        ProgramFont();
        ~ProgramFont();
        ProgramFont(const ProgramFont&) = delete;
        ProgramFont& operator=(const ProgramFont&) = delete;

    private:
        QFont m_previous;
    };

    // "dark" or "light": stores the mode and applies palette and application sheet, as a
    // theme switch in the program does; widgets with their own sheets refresh themselves.
    static void useTheme(const char* mode);

    // The rows "light" and "dark" of a picture test's data table, in the QString column "theme".
    static void addThemeRows();
    // In the test function of such a table: draws in the current row's theme and returns its mode.
    static QString useThemeOfRow();

    // Grabs `widget` and writes <build folder>/shots/<name>-<platform>.png (the temporary folder when the
    // build folder is unknown); returns the path, or an empty text when nothing was written.
    static QString save(QWidget* widget, const QString& name);
    static QString saveImage(const QImage& image, const QString& name);

    // What the widget paints itself at its size hint, on a transparent ground: no window
    // background, so a child and a stand-alone copy of the same widget compare equal.
    static QImage paintedAlone(QWidget* widget);

    // The colour at a point of an image, without alpha, for comparing with a theme token.
    static QString colorAt(const QImage& image, QPoint point);

    // The colour the widget draws its text in, as a theme token's text: its palette's
    // foreground once its style sheet has been applied, whatever else the sheet holds.
    static QString textColorOf(QWidget* widget);
};

} // namespace tamberlode::test
