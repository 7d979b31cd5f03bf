/*
 * Keeps the table of registered printers in step with the database and applies the user's changes
 * to it. Each action follows the same path: take the selected row or the system's list, write
 * through the database, then call refrescar() so the table shows what is stored rather than what
 * was asked for. The view sorts through a proxy, so a selected row has to be translated before the
 * model can be asked for it. The buttons write at once; closing has nothing left to save.
 */
#include "qt_ui/caja/dialogo_impresoras_qt.h"

#include "caja/impresora.h"
#include "database/database.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QPushButton>
#include <QSet>
#include <QTableView>
#include <QVBoxLayout>

DialogoImpresoras::DialogoImpresoras(QWidget *padre, Database &db_)
    : DialogoConMarco(padre)
    , db(db_)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🖨"), QStringLiteral("Impresoras"), 820);
    cuerpo->setContentsMargins(20, 16, 20, 16);
    cuerpo->setSpacing(10);

    auto *arriba = new QHBoxLayout();
    boton_detectar = boton_de_dialogo(QStringLiteral("+ Detectar impresoras del sistema"), PRIMARIO(),
                                      QStringLiteral("white"), 34, this);
    arriba->addWidget(boton_detectar);
    arriba->addStretch(1);
    cuerpo->addLayout(arriba);

    // Both helpers return a lambda that owns its column name as a QString, so the text is
    // converted once and not for each cell drawn.
    const auto texto = [](const char *col) {
        return [c = QString::fromLatin1(col)](const Fila &f) { return f[c]; };
    };
    // Sort key only: "Caja 2" and "caja 2" give the same key, while the cell still shows the text
    // as stored.
    const auto minusculas = [](const char *col) {
        return [c = QString::fromLatin1(col)](const Fila &f) { return QVariant(f.texto(c).toLower()); };
    };
    modelo_ = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Alias"), .dibujar = texto("alias"), .ancho = 260,
                 .ordenar = minusculas("alias")},
         Columna{.etiqueta = QStringLiteral("Nombre en el sistema"), .dibujar = texto("nombre_sistema"),
                 .ancho = 400, .ordenar = minusculas("nombre_sistema")},
         Columna{.etiqueta = QStringLiteral("Predeterminada"),
                 .dibujar = [](const Fila &f) {
                     // Only the value 1 is shown as "Sí"; other values leave the cell blank.
                     // Sorting uses the number itself, not this text.
                     return QVariant(f.entero(QStringLiteral("predeterminada")) == 1 ? QStringLiteral("Sí")
                                                                                     : QString());
                 },
                 .ancho = 180,
                 .ordenar = [](const Fila &f) { return QVariant(f.entero(QStringLiteral("predeterminada"))); },
                 .centrada = true}},
        {}, {}, {}, this);
    // The proxy is kept beside the view because elegida() needs it to get from a visible row to a
    // model row.
    const TablaArmada armada = armar_tabla(modelo_, {}, {}, true, this);
    tabla = armada.tabla;
    orden_ = armada.proxy;
    cuerpo->addWidget(tabla, 1);

    auto *pie = new QHBoxLayout();
    pie->setSpacing(8);
    boton_predeterminada = boton_de_dialogo(QStringLiteral("Usar como predeterminada"), QString(FONDO_ALT),
                                            QString(TEXTO_BOTON_NEUTRO), 34, this);
    boton_eliminar = boton_de_dialogo(QStringLiteral("Eliminar"), QString(PELIGRO), QStringLiteral("white"), 34, this);
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_predeterminada);
    pie->addWidget(boton_eliminar);
    pie->addStretch(1);
    pie->addWidget(boton_cerrar);
    cuerpo->addLayout(pie);

    connect(boton_detectar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("Error al detectar"), [this] { detectar(); }));
    connect(boton_predeterminada, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { hacer_predeterminada(); }));
    connect(boton_eliminar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo eliminar"), [this] { eliminar(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::accept);
    // Runs last because it needs modelo_, which is created above.
    refrescar();
}

void DialogoImpresoras::refrescar() { modelo_->poner(db.listar_impresoras()); }

// Returns a copy of the selected row, or nothing when no row is selected, so callers can keep
// using it after refrescar() replaces the model's rows.
std::optional<Fila> DialogoImpresoras::elegida() const
{
    const QModelIndexList filas = tabla->selectionModel() ? tabla->selectionModel()->selectedRows()
                                                          : QModelIndexList();
    if (filas.isEmpty())
        return std::nullopt;
    // Selection indexes belong to the proxy. If sorting puts model row 2 at the top, selecting it
    // gives proxy row 0, and without mapToSource the caller would act on another printer.
    return modelo_->fila(orden_->mapToSource(filas.first()).row());
}

void DialogoImpresoras::hacer_predeterminada()
{
    const std::optional<Fila> f = elegida();
    if (!f) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Selecciona una impresora primero."), this);
        return;
    }
    db.establecer_impresora_predeterminada(f->entero(QStringLiteral("id")));
    refrescar();
}

void DialogoImpresoras::eliminar()
{
    const std::optional<Fila> f = elegida();
    if (!f) {
        showinfo(QStringLiteral("Aviso"), QStringLiteral("Selecciona una impresora primero."), this);
        return;
    }
    // The alias is in the question so the user can check which row is meant; any answer but yes
    // leaves the register untouched.
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("¿Eliminar la impresora '%1'?").arg(f->texto(QStringLiteral("alias"))), this))
        return;
    db.eliminar_impresora(f->entero(QStringLiteral("id")));
    refrescar();
}

void DialogoImpresoras::detectar()
{
    QStringList nombres;
    // Only the system query is guarded here; a failure ends the detection before the register is
    // read or changed.
    try {
        nombres = detectar_impresoras_sistema();
    } catch (const std::exception &e) {
        showerror(QStringLiteral("Error al detectar"), texto_del_error(e), this);
        return;
    }
    if (nombres.isEmpty()) {
        // An empty list has two meanings: detection is not possible, in which case a reason is
        // given, or it worked and found no printers.
        const QString motivo = motivo_de_no_detectar();
        if (!motivo.isEmpty())
            showinfo(QStringLiteral("No se pueden detectar"), motivo, this);
        else
            showinfo(QStringLiteral("Sin impresoras"),
                     QStringLiteral("Windows no reportó ninguna impresora instalada."), this);
        return;
    }
    // The list as it was before adding. It is not read again in the loop, so antes.isEmpty() keeps
    // telling whether the register started empty.
    const Filas antes = db.listar_impresoras();
    QSet<QString> ya;
    for (const Fila &f : antes)
        ya.insert(f.texto(QStringLiteral("nombre_sistema")));
    int agregadas = 0;
    for (const QString &n : nombres) {
        if (ya.contains(n))
            continue;
        try {
            // Only the first printer added to an empty register becomes the default. With names A
            // and B, A goes in with agregadas at 0 and B sees 1; if A is refused, the count stays
            // 0 and B takes the default. An existing entry rules this out for all of them.
            db.agregar_impresora(n, n, antes.isEmpty() && agregadas == 0);
            // Recorded after a successful add, so a name the system lists twice is added once.
            ya.insert(n);
            ++agregadas;
        } catch (const ErrorValidacion &) {
            // A name the register refuses is skipped.
        }
    }
    refrescar();
    showinfo(QStringLiteral("Detección terminada"),
             agregadas > 0 ? QStringLiteral("Se agregaron %1 impresora(s) nueva(s).").arg(agregadas)
                           : QStringLiteral("No había ninguna impresora nueva que agregar."),
             this);
}
