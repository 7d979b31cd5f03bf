/*
 * Delivery is passed as a lambda so that the receiver's handler runs inside entregar_sin_caer,
 * whose result is returned.
 */
#include "qt_ui/shell/aplicacion_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"

AplicacionVelostra::AplicacionVelostra(int &argc, char **argv) : QApplication(argc, argv) {}

bool AplicacionVelostra::notify(QObject *receptor, QEvent *evento)
{
    return entregar_sin_caer([&] { return QApplication::notify(receptor, evento); });
}
