/*
 * Shows the log of terminal charges in a sortable table and warns about those that were paid but
 * hold no sale. The constructor builds an empty table and a hidden banner, then calls refrescar(),
 * which the Actualizar button calls again later. Each load replaces the rows and recounts the
 * orphans. The row colours and the count both ask cobros_comun::es_huerfano, so the number in the
 * banner agrees with the rows in red.
 */
#include "qt_ui/caja/dialogo_cobros_terminal_qt.h"

#include "caja/cobros_comun.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/numeros.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Text and background of an orphan row. The banner uses the same pair, so the warning and the rows
// it speaks of look alike.
constexpr QLatin1StringView ROJO_HUERFANO{"#c62828"};
constexpr QLatin1StringView FONDO_HUERFANO{"#fdecea"};

} // namespace

QList<Columna> COLUMNAS_COBROS()
{
    // Makes a drawing function for a column shown as stored. The name is captured by value because
    // the returned function is called long after this one has ended.
    auto texto = [](const char *columna) {
        return [c = QString::fromLatin1(columna)](const Fila &f) -> QVariant { return f.texto(c); };
    };
    // Monto carries its own sort key because it is drawn as formatted money: compared as text,
    // 1000 would come before 200.
    return {
        Columna{.etiqueta = QStringLiteral("Fecha"), .dibujar = texto("fecha"), .ancho = 150, .centrada = true},
        Columna{.etiqueta = QStringLiteral("Estado"), .dibujar = texto("estado"), .ancho = 140, .centrada = true},
        Columna{.etiqueta = QStringLiteral("Proveedor"), .dibujar = texto("proveedor"), .ancho = 110, .centrada = true},
        Columna{.etiqueta = QStringLiteral("Monto"),
                .dibujar = [](const Fila &f) -> QVariant { return formato_dinero(f.numero(QStringLiteral("monto"))); },
                .ancho = 100,
                .ordenar = [](const Fila &f) -> QVariant { return f.numero(QStringLiteral("monto")); },
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Venta asociada"),
                .dibujar = [](const Fila &f) -> QVariant {
                    const qint64 venta = f.entero(QStringLiteral("venta_id"));
                    // The number is padded to six digits, so sale 42 reads #000042. An id of zero
                    // or less is shown as having no sale.
                    return venta > 0 ? QStringLiteral("#%1").arg(venta, 6, 10, QLatin1Char('0'))
                                     : QStringLiteral("— sin venta —");
                },
                .ancho = 140,
                .centrada = true},
        Columna{.etiqueta = QStringLiteral("Cajero"),
                .dibujar = [](const Fila &f) -> QVariant {
                    const QString u = f.texto(QStringLiteral("empleado_usuario"));
                    return u.isEmpty() ? QStringLiteral("-") : u;
                },
                .ancho = 120,
                .centrada = true},
    };
}

// The load comes last because refrescar() writes to both the model and the banner, which must
// exist by then.
DialogoCobrosTerminal::DialogoCobrosTerminal(QWidget *padre, Database &db)
    : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("💳"), QStringLiteral("Cobros con terminal"), 0);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(10);
    resize(940, 580);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Cada cobro hecho con la terminal (Mercado Pago/Stripe) y si ya quedó asociado a "
                       "una venta guardada. Los resaltados en rojo se cobraron de verdad pero no tienen "
                       "venta asociada — revísalos contra tu cuenta del proveedor."),
        QStringLiteral("ayuda"), this));

    aviso = new QLabel(this);
    aviso->setWordWrap(true);
    aviso->setStyleSheet(QStringLiteral("color: %1; font-weight: 600; background: %2; border: 1px solid %3;"
                                        " border-radius: 6px; padding: 10px 14px;")
                             .arg(ROJO_HUERFANO, FONDO_HUERFANO, PELIGRO));
    aviso->hide();
    cuerpo->addWidget(aviso);

    // One test serves the text colour and the background, so a row cannot get one without the
    // other. For a row that is not an orphan both functions return an empty string.
    auto es_huerfano = [](const Fila &f) { return cobros_comun::es_huerfano(f); };
    modelo = new ModeloTabla(
        COLUMNAS_COBROS(), {},
        [es_huerfano](const Fila &f) { return es_huerfano(f) ? QString(ROJO_HUERFANO) : QString(); },
        [es_huerfano](const Fila &f) { return es_huerfano(f) ? QString(FONDO_HUERFANO) : QString(); },
        this);
    tabla = armar_tabla(modelo, {}, {}, true, this).tabla;
    cuerpo->addWidget(tabla, 1);

    auto *pie = new QHBoxLayout();
    boton_actualizar = boton_de_dialogo(QStringLiteral("Actualizar"), PRIMARIO(), QStringLiteral("white"), 34, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_actualizar);
    pie->addStretch();
    pie->addWidget(boton_cerrar);
    cuerpo->addLayout(pie);
    connect(boton_actualizar, &QPushButton::clicked, this, &DialogoCobrosTerminal::refrescar);
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);

    refrescar();
}

void DialogoCobrosTerminal::refrescar()
{
    // The rows are read into a local list before anything on screen is touched. If the read fails,
    // the previous rows, count and banner stay as they were; on the first load the window opens
    // with an empty table after the error message.
    Filas filas;
    try {
        filas = db_.listar_cobros_terminal();
    } catch (...) {
        showerror(QStringLiteral("Cobros con terminal"),
                  QStringLiteral("No se pudo leer el registro de cobros: ") +
                      texto_de_la_falla(std::current_exception()),
                  this);
        return;
    }
    // The count starts over on each load; otherwise two orphans would read as four after pressing
    // Actualizar once.
    huerfanos = 0;
    for (const Fila &f : filas)
        if (cobros_comun::es_huerfano(f))
            ++huerfanos;
    modelo->poner(filas);
    if (huerfanos > 0) {
        aviso->setText(QStringLiteral("⚠ %1 cobro(s) aprobado(s) sin venta asociada — el cliente ya pagó "
                                      "pero la venta no se guardó. Revísalos contra tu cuenta de "
                                      "Mercado Pago/Stripe.")
                           .arg(huerfanos));
        aviso->show();
    } else {
        // Takes down a banner left by an earlier load once no orphan remains in the rows just
        // read.
        aviso->hide();
    }
}
