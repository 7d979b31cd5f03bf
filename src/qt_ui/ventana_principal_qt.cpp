// Stand-in main window until the real one is built: it only tells that the counter is not here yet.
#include "qt_ui/ventana_principal_qt.h"

#include "database/database.h"

#include <QLabel>
#include <QStackedWidget>
#include <QVBoxLayout>

// The window keeps its own copy of `empleado` but only a reference to `db`, so the database object
// must outlive the window.
VentanaPrincipal::VentanaPrincipal(Database &db, const Fila &empleado, std::optional<bool> oscuro,
                                   QWidget *padre)
    : QWidget(padre), db(db), empleado(empleado), oscuro(oscuro.value_or(false))
{
    setWindowTitle(QStringLiteral("Velostra"));
    auto *capa = new QVBoxLayout(this);
    paginas = new QStackedWidget(this);
    auto *aviso = new QLabel(QStringLiteral("Bienvenido, %1. La caja todavía no está disponible en esta versión.")
                                 .arg(empleado.texto(QStringLiteral("nombre_completo"))),
                             this);
    aviso->setAlignment(Qt::AlignCenter);
    // The stack takes over the label as its child, and the first page added to an empty stack
    // becomes the current one, so no setCurrentWidget() is needed.
    paginas->addWidget(aviso);
    capa->addWidget(paginas);
}

VentanaPrincipal::~VentanaPrincipal() = default;

void VentanaPrincipal::mostrar(const QString &) {}
// The id doubles as its label: "caja" gives "caja", and an empty id gives empty text.
QString VentanaPrincipal::etiqueta_de(const QString &ident) const { return ident; }
void VentanaPrincipal::actualizar_contadores() {}
void VentanaPrincipal::pintar_turno() {}
void VentanaPrincipal::aplicar_atajos() {}
void VentanaPrincipal::repintar() {}
void VentanaPrincipal::tras_configurar() {}
// Only the flag changes here, with no repaint; the short parameter name keeps the member `oscuro`
// from being hidden.
void VentanaPrincipal::cambiar_tema(bool o) { oscuro = o; }
bool VentanaPrincipal::encender_movil() { return false; }
void VentanaPrincipal::avisar_del_respaldo_externo() {}
void VentanaPrincipal::iniciar_buscador_actualizaciones() {}
int VentanaPrincipal::contar_alertas() { return 0; }
int VentanaPrincipal::contar_cuentas() { return 0; }
int VentanaPrincipal::contar_promociones() { return 0; }
int VentanaPrincipal::contar_notas() { return 0; }
// Every id gives nullptr, so callers must test the result before using it.
QWidget *VentanaPrincipal::_pagina(const QString &) const { return nullptr; }
// The welcome label sits in `paginas` but is not listed here.
QList<QWidget *> VentanaPrincipal::pantallas() const { return {}; }
