#include "QtButtonWindow.h"

#include "QtFormWindow.h"
#include "QtWindow.h"
#include "StdCtrls.h"

#include <QKeyEvent>

QtButtonWindow::QtButtonWindow(TButton& button, QtFormWindow& form) : QPushButton(form.Client()), button_(button)
{
    setObjectName(QString::fromStdString(button.Name));
    setText(FromLocalBytes(button.Caption));
    setToolTip(FromLocalBytes(button.Hint));
    setGeometry(LogicalRect(*this, button.Left, button.Top, button.Width, button.Height));
    setAutoDefault(false);
    setDefault(false);
    setFocusPolicy(button.TabOrder >= 0 ? Qt::StrongFocus : Qt::NoFocus);
    connect(this, &QPushButton::clicked, this, [this] { button_.Click(); });
    form.IncludeControl(button);
}

void QtButtonWindow::SetText(const std::string& text)
{
    setText(FromLocalBytes(text));
}

void QtButtonWindow::SetHint(const std::string& hint)
{
    setToolTip(FromLocalBytes(hint));
}

// Enter presses a focused button as the space bar does.
void QtButtonWindow::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        event->accept();
        click();
        return;
    }
    QPushButton::keyPressEvent(event);
}
