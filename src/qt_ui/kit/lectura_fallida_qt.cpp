/*
 * Runs a read, turns an exception into a message, and shows that message where the data would have
 * been. falla_al_leer returns the message or nothing, and its result is meant for poner_lectura on
 * a label or poner_lectura_en_tabla on a view. Both have to be called after successful reads as
 * well, since that is what takes an earlier message away.
 */
#include "qt_ui/kit/lectura_fallida_qt.h"

#include "nucleo/paleta.h"
#include "qt_ui/kit/a_salvo_qt.h"

#include <QAbstractItemView>
#include <QLabel>
#include <QStyle>
#include <QVBoxLayout>
#include <QtGlobal>

namespace {

const char *const ROL_NORMAL = "_rol_normal";
const char *const NOMBRE_EN_TABLA = "lectura_fallida";

void poner_rol(QLabel *etiqueta, const QString &rol)
{
    if (etiqueta->objectName() == rol)
        return;
    etiqueta->setObjectName(rol);
    // The sheet picks the colour by the name: it must look at the label again.
    etiqueta->style()->unpolish(etiqueta);
    etiqueta->style()->polish(etiqueta);
}

} // namespace

QString texto_de_lectura_fallida(const QString &que, const std::exception_ptr &falla)
{
    return QStringLiteral("No se pudo leer %1: %2").arg(que, texto_de_la_falla(falla));
}

std::optional<QString> falla_al_leer(const QString &que, const std::function<void()> &leer)
{
    try {
        leer();
        return std::nullopt;
    } catch (...) {
        // current_exception() must be asked inside the catch block; outside it there is no
        // exception to describe. Whatever leer changed before throwing stays changed.
        const QString texto = texto_de_lectura_fallida(que, std::current_exception());
        qWarning().noquote() << texto;
        return texto;
    }
}

void poner_lectura(QLabel *etiqueta, const std::optional<QString> &falla, const QString &normal)
{
    if (!etiqueta)
        return;
    // Remembers the label's own role once, before a failure can rename it. A label named "ayuda"
    // becomes "aviso" on a failure and "ayuda" again on the next good read; saving the name on
    // every call would record "aviso" as normal.
    if (!etiqueta->property(ROL_NORMAL).isValid())
        etiqueta->setProperty(ROL_NORMAL, etiqueta->objectName());
    if (falla) {
        etiqueta->setWordWrap(true);
        poner_rol(etiqueta, QStringLiteral("aviso"));
        etiqueta->setText(*falla);
    } else {
        poner_rol(etiqueta, etiqueta->property(ROL_NORMAL).toString());
        etiqueta->setText(normal);
    }
}

void poner_lectura_en_tabla(QAbstractItemView *tabla, const std::optional<QString> &falla)
{
    if (!tabla)
        return;
    QWidget *vista = tabla->viewport();
    auto *aviso = vista->findChild<QLabel *>(QString::fromLatin1(NOMBRE_EN_TABLA),
                                             Qt::FindDirectChildrenOnly);
    if (!falla) {
        if (aviso)
            aviso->hide();
        return;
    }
    if (!aviso) {
        if (!vista->layout())
            new QVBoxLayout(vista);
        aviso = new QLabel(vista);
        // This name is how the next call finds the label and reuses it instead of stacking
        // another. It takes the place of a role name, so the label carries its own warning colour.
        aviso->setObjectName(QString::fromLatin1(NOMBRE_EN_TABLA));
        aviso->setWordWrap(true);
        aviso->setAlignment(Qt::AlignCenter);
        // The label lies over the rows, so clicks must pass through it to the table.
        aviso->setAttribute(Qt::WA_TransparentForMouseEvents);
        aviso->setStyleSheet(
            QStringLiteral("color: %1; font-weight: bold; background: transparent;")
                .arg(QString(PELIGRO)));
        vista->layout()->addWidget(aviso);
    }
    aviso->setText(*falla);
    aviso->show();
}
