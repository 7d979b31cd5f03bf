/*
 * Builds a framed dialog with a help text, a table and a foot with two buttons, as a base for
 * windows that list rows and act on one. The constructor creates the model, wraps it in a view and
 * a sorting proxy, and connects the buttons; a derived window then fills modelo, and its action
 * asks fila_elegida for the row.
 */
#include "qt_ui/kit/dialogo_bajas_qt.h"

#include "nucleo/paleta.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QTableView>
#include <QVBoxLayout>

DialogoDeBajas::DialogoDeBajas(QWidget *padre, const QString &titulo, const QString &ayuda,
                               QList<Columna> columnas, const QString &texto_accion,
                               const QString &color_accion, std::function<void()> accion)
    : DialogoConMarco(padre)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🗑"), titulo, 680);
    setMinimumHeight(420);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(8);
    cuerpo->addWidget(texto_con_rol(ayuda, QStringLiteral("ayuda"), this));
    modelo = new ModeloTabla(std::move(columnas), {}, {}, {}, this);
    const TablaArmada armada = armar_tabla(modelo, {}, {}, true, this);
    tabla = armada.tabla;
    proxy = armada.proxy;
    cuerpo->addWidget(tabla, 1);
    auto *pie = new QHBoxLayout();
    auto *accion_b =
        boton_de_dialogo(texto_accion, color_accion, QStringLiteral("white"), 34, this);
    auto *cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(accion_b);
    pie->addStretch();
    pie->addWidget(cerrar);
    cuerpo->addLayout(pie);
    // The button works with no row chosen as well, so the action has to handle an empty
    // fila_elegida.
    connect(accion_b, &QPushButton::clicked, this, std::move(accion));
    connect(cerrar, &QPushButton::clicked, this, &QDialog::reject);
}

std::optional<Fila> DialogoDeBajas::fila_elegida() const
{
    // The proxy is passed along because the view's row order can differ from the model's.
    return fila_elegida_en(tabla, proxy, modelo);
}
