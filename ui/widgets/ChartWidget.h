#pragma once

#include <QColor>
#include <QFont>
#include <QPen>
#include <QQueue>
#include <QString>
#include <QWidget>

namespace tamberlode {

// The small live chart of the monitor and network pages: a card with a title, the latest
// value at the top right, and the last 60 samples as an area that scrolls in from the right.
// The caller feeds one sample per tick; the vertical scale follows the samples.
class ChartWidget : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(QString unit READ unit WRITE setUnit NOTIFY unitChanged)
    Q_PROPERTY(QColor color READ color WRITE setColor NOTIFY colorChanged)
    Q_PROPERTY(double maxValue READ maxValue WRITE setMaxValue NOTIFY maxValueChanged)

public:
    static constexpr int kCapacity = 60;

    explicit ChartWidget(QWidget* parent = nullptr);

    QString title() const { return m_title; }
    QString unit() const { return m_unit; }
    QColor color() const { return m_color; }
    double maxValue() const { return m_maxValue; }
    // Oldest first, at most kCapacity.
    QList<double> samples() const { return m_samples; }

    void setTitle(const QString& title);
    void setUnit(const QString& unit);
    void setColor(const QColor& color);
    // 0 or less: the scale follows the samples without a cap.
    void setMaxValue(double maxValue);
    // Off for a chart that sits inside a card of its own.
    void setCardBackground(bool on);
    void addValue(double value);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    // The top of the vertical scale: 1.3 times the largest sample (never below 0) rounded up
    // to 1, 2 or 5 times a power of ten, 1 when that is 1 or less, capped by a positive
    // `maxValue`.
    static double scaleFor(double largestSample, double maxValue);
    // One decimal below 100, none from 100 on.
    static QString valueText(double value);

signals:
    void titleChanged();
    void unitChanged();
    void colorChanged();
    void maxValueChanged();

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void paintCard(QPainter& painter) const;
    void paintTitleAndValue(QPainter& painter) const;
    void paintCurve(QPainter& painter, int plotWidth, int plotHeight) const;
    void paintAxisLabels(QPainter& painter) const;

    QString m_title;
    QString m_unit;
    QColor m_color{0x36, 0xA2, 0xEB};
    double m_maxValue = 100.0;
    bool m_cardBackground = true;
    QQueue<double> m_samples;
    QFont m_titleFont;
    QFont m_valueFont;
    QFont m_smallFont;
    QPen m_linePen;
};

} // namespace tamberlode
