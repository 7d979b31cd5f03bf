/*
 * Offers three separate clean-up tasks: compacting the database file, emptying the folders of
 * saved files and deleting old audit rows. Each handler asks first, does its work through the
 * database or the maintenance helpers, passing on the user obtained from empleado_getter_, and on
 * success calls refrescar() so the three texts match the new state before the result is announced.
 * The dialog stays open after a task, so several can be run in a row until it is closed. carpetas_
 * is fixed at construction and serves both for counting and for emptying.
 */
#include "qt_ui/shell/dialogo_depurar_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "tienda/mantenimiento_bd.h"
#include "nucleo/numeros.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/shell/mantenimiento_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QFileInfo>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Bytes in a megabyte as shown here, 1024 × 1024: a file of 1572864 bytes comes to 1.5 MB.
constexpr double MEGA = 1048576.0;

QString megas(qint64 bytes)
{
    return texto_fijo(double(bytes) / MEGA, 2);
}

// Adding the label and the button to the layout makes the box their parent, even though the
// constructor created them under the dialog; the dialog's member pointers stay valid. The stretch
// keeps the button at the left at its own width.
QGroupBox *grupo(const QString &titulo, QLabel *texto, QPushButton *boton, QWidget *padre)
{
    auto *g = new QGroupBox(titulo, padre);
    auto *capa = new QVBoxLayout(g);
    capa->addWidget(texto);
    auto *fila = new QHBoxLayout();
    fila->addWidget(boton);
    fila->addStretch();
    capa->addLayout(fila);
    return g;
}

} // namespace

// An empty list means the default folders, so it cannot be used to ask for none.
DialogoDepurar::DialogoDepurar(QWidget *padre, Database &db, EmpleadoGetter empleado_getter,
                               QStringList carpetas)
    : DialogoConMarco(padre), db_(db), empleado_getter_(std::move(empleado_getter)),
      carpetas_(carpetas.isEmpty() ? mantenimiento::CARPETAS_A_DEPURAR() : std::move(carpetas))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🧹"), QStringLiteral("Depurar sistema"), 620);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(12);

    texto_bd = new QLabel(this);
    texto_bd->setWordWrap(true);
    boton_optimizar = boton_de_dialogo(QStringLiteral("Optimizar ahora (VACUUM)"), PRIMARIO(),
                                       QStringLiteral("white"), 36, this);
    cuerpo->addWidget(grupo(QStringLiteral("Base de datos"), texto_bd, boton_optimizar, this));

    texto_archivos = new QLabel(this);
    texto_archivos->setWordWrap(true);
    boton_vaciar = boton_de_dialogo(QStringLiteral("Vaciar respaldos, tickets y reportes"),
                                    QString(PELIGRO), QStringLiteral("white"), 36, this);
    cuerpo->addWidget(
        grupo(QStringLiteral("Archivos en disco"), texto_archivos, boton_vaciar, this));

    texto_auditoria = new QLabel(this);
    texto_auditoria->setWordWrap(true);
    boton_auditoria = boton_de_dialogo(QStringLiteral("Eliminar más antiguos que…"),
                                       QString(PELIGRO), QStringLiteral("white"), 36, this);
    cuerpo->addWidget(
        grupo(QStringLiteral("Registros de auditoría"), texto_auditoria, boton_auditoria, this));

    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_cerrar = boton_de_dialogo(QStringLiteral("Cerrar"), QString(FONDO_ALT),
                                    QString(TEXTO_BOTON_NEUTRO), 36, this);
    pie->addWidget(boton_cerrar);
    cuerpo->addLayout(pie);

    connect(boton_optimizar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo optimizar"), [this] { optimizar(); }));
    connect(boton_vaciar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo vaciar"), [this] { vaciar(); }));
    connect(boton_auditoria, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo eliminar"), [this] { eliminar_auditoria(); }));
    connect(boton_cerrar, &QPushButton::clicked, this, &QDialog::reject);

    // Comes last because it fills the three labels created above.
    refrescar();
}

void DialogoDepurar::refrescar()
{
    // A path that is missing or is not a regular file gets the sentence below instead of a
    // misleading size of zero.
    const QFileInfo archivo(ruta_de(db_));
    if (archivo.exists() && archivo.isFile())
        texto_bd->setText(
            QStringLiteral("Tamaño actual del archivo: %1 MB").arg(megas(archivo.size())));
    else
        texto_bd->setText(
            QStringLiteral("No se pudo leer el tamaño del archivo de base de datos."));

    QStringList partes;
    // The folders are looked up anew on each call, and one without files still gets its entry,
    // with 0. The entries follow the order of carpetas_.
    for (const QString &carpeta : carpetas_) {
        const mantenimiento::ArchivosDeCarpeta a = mantenimiento::archivos_de(carpeta);
        partes.append(QStringLiteral("%1: %2 archivo(s), %3 MB")
                          .arg(a.nombre)
                          .arg(a.archivos.size())
                          .arg(megas(a.bytes)));
    }
    texto_archivos->setText(partes.join(QStringLiteral("  ·  ")));

    // A failed count becomes the text of the label rather than an exception. The handlers call
    // refrescar() before their own message, and a throw here would keep that message from showing.
    try {
        texto_auditoria->setText(
            QStringLiteral("%1 registro(s) de auditoría guardados.").arg(db_.contar_auditoria()));
    } catch (const std::exception &e) {
        texto_auditoria->setText(QStringLiteral("No se pudieron contar los registros de "
                                                "auditoría: %1")
                                     .arg(texto_del_error(e)));
    }
}

void DialogoDepurar::optimizar()
{
    if (!askyesno(QStringLiteral("Optimizar base de datos"),
                  QStringLiteral("Esto compacta el archivo de la base de datos (VACUUM). No borra "
                                 "ni modifica ningún dato.\n\n¿Continuar?"),
                  this))
        return;
    try {
        db_.optimizar_bd(usuario_de(empleado_getter_));
    } catch (const std::exception &e) {
        // Refreshed on failure too, so the size behind the error message is the file's present
        // one.
        refrescar();
        showerror(QStringLiteral("No se pudo optimizar"),
                  QStringLiteral("No se pudo compactar la base de datos:\n%1")
                      .arg(texto_del_error(e)),
                  this);
        return;
    }
    refrescar();
    showinfo(QStringLiteral("Listo"), QStringLiteral("La base de datos quedó compactada."), this);
}

void DialogoDepurar::vaciar()
{
    // Counted again at the click, since files may have appeared or gone since the last
    // refrescar(). With nothing to delete it stops here, before asking for confirmation.
    qsizetype total = 0;
    for (const QString &carpeta : carpetas_)
        total += mantenimiento::archivos_de(carpeta).archivos.size();
    if (total == 0) {
        showinfo(QStringLiteral("Nada que borrar"),
                 QStringLiteral("No hay archivos guardados en esas carpetas."), this);
        return;
    }
    if (!askyesno(QStringLiteral("Vaciar carpetas"),
                  QStringLiteral("Se van a borrar %1 archivo(s) de respaldos, tickets y "
                                 "reportes.\n\nLos respaldos borrados no se pueden recuperar. "
                                 "¿Continuar?")
                      .arg(total),
                  this))
        return;
    // The final message uses the number vaciar_carpetas returns, not total, which was counted
    // before the user answered.
    int borrados = 0;
    try {
        borrados = mantenimiento::vaciar_carpetas(db_, carpetas_, usuario_de(empleado_getter_));
    } catch (const std::exception &e) {
        // The files are gone; only their audit row could not be written.
        refrescar();
        showerror(QStringLiteral("No se pudo registrar"),
                  QStringLiteral("Se borraron los archivos, pero no se pudo anotar en la "
                                 "auditoría:\n%1")
                      .arg(texto_del_error(e)),
                  this);
        return;
    }
    refrescar();
    showinfo(QStringLiteral("Listo"), QStringLiteral("Se borraron %1 archivo(s).").arg(borrados),
             this);
}

void DialogoDepurar::eliminar_auditoria()
{
    bool ok = false;
    // Starts at 365 and accepts 1 to 3650 days in steps of 1, so 0 cannot be entered. On cancel
    // getInt returns the starting 365, so only ok tells a cancel from an accepted 365.
    const int dias = QInputDialog::getInt(
        this, QStringLiteral("Eliminar auditoría antigua"),
        QStringLiteral("Eliminar los registros con más de … días:"), 365, 1, 3650, 1, &ok);
    if (!ok)
        return;
    if (!askyesno(QStringLiteral("Confirmar"),
                  QStringLiteral("Se van a borrar los registros de auditoría con más de %1 "
                                 "días.\n\nNo se pueden recuperar. ¿Continuar?")
                      .arg(dias),
                  this))
        return;
    // A validation error is shown with its own message, the others behind a general sentence. Both
    // return before refrescar(), so the count on screen stays as it was.
    try {
        db_.eliminar_auditoria_antigua(dias, usuario_de(empleado_getter_));
    } catch (const ErrorValidacion &e) {
        showerror(QStringLiteral("No se pudo eliminar"), e.mensaje(), this);
        return;
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo eliminar"),
                  QStringLiteral("No se pudieron borrar los registros de auditoría:\n%1")
                      .arg(texto_del_error(e)),
                  this);
        return;
    }
    refrescar();
    showinfo(QStringLiteral("Listo"), QStringLiteral("Se eliminaron los registros antiguos."),
             this);
}
