#pragma once
// The program's application object: every event goes through the last net of the window kit, so
// an exception that an action failed to catch is shown and logged instead of ending the program
// with the cart and the held sales in it.

#include <QApplication>

class AplicacionVelostra : public QApplication
{
    Q_OBJECT
public:
    AplicacionVelostra(int &argc, char **argv);
    bool notify(QObject *receptor, QEvent *evento) override;
};
