/*
 * Lets the cashier pick a service and a count, and shows the price that count gets before it is
 * accepted. The dialog loads the services once and uses the combo's index to find the row in that
 * list, so both must keep the same order. Changes to the service or the count repaint the price
 * line. On accepting, the chosen row is left in `resultado` and the count in `cantidad` for the
 * caller to read; after a cancel, `resultado` stays empty.
 */
#include "qt_ui/caja/servicio_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "nucleo/unidades.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/campos_qt.h"
#include "qt_ui/kit/dialogos_qt.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

QString linea_precio_servicio(Database &db, const Fila &servicio, int cantidad)
{
    const qint64 id = servicio.entero(QStringLiteral("id"));
    // Starts from the row's own price, which stays in use if the lookup below throws a validation
    // error. Other exceptions go on to the caller.
    double precio = servicio.numero(QStringLiteral("costo"));
    try {
        precio = db.precio_de_servicio(id, cantidad);
    } catch (const ErrorValidacion &) {
        // A service removed meanwhile keeps its price of one.
    }
    // The unit price applies to the whole count, not just to the units past the threshold: 150 at
    // $1.00 gives $150.00. The product is rounded to cents after multiplying.
    QString texto = QStringLiteral("%1 × %2 = %3")
                        .arg(cantidad)
                        .arg(formato_dinero(precio), formato_dinero(redondear2(cantidad * precio)));
    // Ends up with the last range in the list that the count reaches. With ranges from 50 and from
    // 100 in ascending order, 150 gives 100, 60 gives 50, and 20 leaves it empty and adds no note.
    std::optional<int> desde;
    for (const RangoDeVolumen &r : db.precios_por_volumen(id))
        if (r.first <= cantidad)
            desde = int(r.first);
    if (desde)
        texto += QStringLiteral("  (precio de %1 en adelante)").arg(*desde);
    return texto;
}

DialogoElegirServicio::DialogoElegirServicio(QWidget *padre, Database &db)
    : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🛎"), QStringLiteral("Agregar servicio"), 440);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(6);
    servicios = db_.listar_servicios();
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    // With no services there is nothing to pick, so the combo, the count, the price line and the
    // add button are not created and their pointers stay null.
    if (servicios.isEmpty()) {
        auto *aviso = texto_con_rol(QStringLiteral("No hay servicios registrados. Agrega uno en la "
                                                   "pantalla «Servicios» antes de continuar."),
                                    QStringLiteral("ayuda"), this);
        aviso->setStyleSheet(QStringLiteral("color: %1;").arg(QString(PELIGRO)));
        cuerpo->addWidget(aviso);
        cuerpo->addSpacing(12);
        boton_cancelar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                          QString(TEXTO_BOTON_NEUTRO), 34, this);
        pie->addWidget(boton_cancelar);
    } else {
        cuerpo->addWidget(
            texto_con_rol(QStringLiteral("Selecciona el servicio:"), QStringLiteral("etiqueta"), this));
        // Items are added in the order of `servicios`, without sorting, because the index is used
        // later to look up the row.
        caja_servicio = new QComboBox(this);
        for (const Fila &s : servicios)
            caja_servicio->addItem(QStringLiteral("%1 — %2").arg(
                s.texto(QStringLiteral("nombre")), formato_dinero(s.numero(QStringLiteral("costo")))));
        caja_servicio->setMinimumHeight(34);
        cuerpo->addWidget(caja_servicio);
        cuerpo->addWidget(texto_con_rol(QStringLiteral("¿Cuántas?"), QStringLiteral("etiqueta"), this));
        campo_cantidad = new CampoCantidad(QStringLiteral("¿Cuántas?"), unidades::PIEZA, this);
        // Starts at 1 so that an empty line cannot be sold, and the upper limit fits comfortably
        // in the int the count is converted to.
        campo_cantidad->poner_limites(1, 100000);
        campo_cantidad->poner_valor(1);
        cuerpo->addWidget(campo_cantidad);
        linea_precio = texto_con_rol(QString(), QStringLiteral("ayuda"), this);
        cuerpo->addWidget(linea_precio);
        cuerpo->addSpacing(12);
        boton_agregar = boton_de_dialogo(QStringLiteral("Agregar a la venta"), QString(EXITO),
                                         QStringLiteral("white"), 34, this);
        boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                          QString(TEXTO_BOTON_NEUTRO), 34, this);
        pie->addWidget(boton_agregar);
        pie->addWidget(boton_cancelar);
        connect(boton_agregar, &QPushButton::clicked, this, &DialogoElegirServicio::agregar);
        // Enter in the count adds the service: the count is this dialog's field.
        boton_agregar->setDefault(true);
        connect(caja_servicio, &QComboBox::currentIndexChanged, this, [this] { pintar_precio(); });
        connect(campo_cantidad, &QLineEdit::textChanged, this, [this] { pintar_precio(); });
        // Called by hand because the signals were connected after the combo and the count got
        // their first values.
        pintar_precio();
        campo_cantidad->setFocus();
    }
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    pie->addStretch();
    cuerpo->addLayout(pie);
}

void DialogoElegirServicio::pintar_precio()
{
    const int i = caja_servicio->currentIndex();
    if (i < 0 || i >= servicios.size()) {
        linea_precio->clear();
        return;
    }
    // Runs on every keystroke, so a count that cannot be read yet or a database failure is shown
    // in the line itself instead of opening a message box or escaping from the slot.
    try {
        linea_precio->setText(
            linea_precio_servicio(db_, servicios[i], int(campo_cantidad->leer())));
    } catch (...) {
        linea_precio->setText(QStringLiteral("⚠ No se pudo leer el precio: %1")
                                  .arg(texto_de_la_falla(std::current_exception())));
    }
}

void DialogoElegirServicio::agregar()
{
    // The combo is null when there are no services; -1 then leads to the same message as having
    // nothing selected.
    const int i = caja_servicio ? caja_servicio->currentIndex() : -1;
    if (i < 0 || i >= servicios.size()) {
        showerror(QStringLiteral("Error"), QStringLiteral("Selecciona un servicio."), this);
        return;
    }
    // An empty result means the count was not accepted; the dialog stays open so it can be
    // corrected.
    const std::optional<double> cuantas = leer_o_avisar(*campo_cantidad, this);
    if (!cuantas)
        return;
    cantidad = int(*cuantas);
    resultado = servicios[i];
    accept();
}
