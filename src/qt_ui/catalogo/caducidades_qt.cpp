/*
 * Captures an optional expiry date and edits the shop's settings for expiry. CampoCaducidad turns
 * a stored value into a tick and a date with poner() and returns it as ISO text with fecha(); the
 * tick alone decides whether there is a date. DialogoCaducidades reads the switch and the days of
 * warning when it is built and writes both in one call on saving, after which `guardado` is true.
 */
#include "qt_ui/catalogo/caducidades_qt.h"

#include "database/database.h"
#include "nucleo/errores.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pie_guardar_qt.h"
#include "tienda/catalogo_comun.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

CampoCaducidad::CampoCaducidad(const QVariant &fecha, QWidget *parent) : QWidget(parent)
{
    auto *fila = new QHBoxLayout(this);
    fila->setContentsMargins(0, 0, 0, 0);
    fila->setSpacing(8);
    casilla = new QCheckBox(QStringLiteral("Caduca el"), this);
    casilla->setCursor(Qt::PointingHandCursor);
    editor = new QDateEdit(this);
    editor->setCalendarPopup(true);
    editor->setDisplayFormat(catalogo_comun::FORMATO_EN_PANTALLA);
    editor->setDateRange(QDate(2000, 1, 1), QDate(2100, 12, 31));
    editor->setMinimumHeight(30);
    fila->addWidget(casilla);
    fila->addWidget(editor, 1);
    connect(casilla, &QCheckBox::toggled, this, [this](bool marcada) {
        editor->setEnabled(marcada);
        // The date on the package is typed at once.
        if (marcada)
            editor->setFocus();
    });
    poner(fecha);
}

void CampoCaducidad::poner(const QVariant &fecha)
{
    // The first ten characters drop any time part: "2025-03-01 10:30:00" is read as 2025-03-01.
    // Text that is not an ISO date gives an invalid QDate, which the lines below treat as no date.
    const QDate d =
        fecha.isNull() ? QDate() : QDate::fromString(fecha.toString().left(10), Qt::ISODate);
    // Without the block, ticking the box here would run the toggled handler and pull the focus to
    // the editor while a form is merely being filled. The handler's other task, enabling the
    // editor, is therefore done by hand below.
    const QSignalBlocker sin_reaccion(casilla);
    casilla->setChecked(d.isValid());
    // The editor cannot be empty, so today stands in and is the starting point if the box is
    // ticked later.
    editor->setDate(d.isValid() ? d : QDate::currentDate());
    editor->setEnabled(d.isValid());
}

QString CampoCaducidad::fecha() const
{
    // The editor holds a date even when unticked; without this test, today's filler would be
    // stored as an expiry.
    if (!casilla->isChecked())
        return QString();
    return editor->date().toString(QStringLiteral("yyyy-MM-dd"));
}

DialogoCaducidades::DialogoCaducidades(QWidget *padre, Database &db)
    : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("📅"), QStringLiteral("Caducidades"), 560);
    cuerpo->setContentsMargins(24, 18, 24, 20);
    cuerpo->setSpacing(6);
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Para lo que trae fecha de caducidad: dulces, pilas, tintas, pegamentos. "
                       "Encendidas, al dar de alta un producto y al recibir una compra puedes "
                       "anotar la fecha que trae el empaque, y la campana de «Alertas» te avisa "
                       "lo que está por caducar."),
        QStringLiteral("ayuda"), this));
    cuerpo->addWidget(texto_con_rol(
        QStringLiteral("Anotar la fecha nunca es obligatorio: lo que no la lleva —un cuaderno, "
                       "una regla— simplemente no avisa."),
        QStringLiteral("ayuda"), this));

    // Unread, the setting is not shown as off, which saving would then store: the failure leaves
    // the constructor and the menu says why.
    const bool activas = db_.caducidades_activas();
    const int aviso = db_.dias_aviso_caducidad();
    cuerpo->addSpacing(10);
    usar = new QCheckBox(QStringLiteral("Usar caducidades"), this);
    usar->setCursor(Qt::PointingHandCursor);
    usar->setChecked(activas);
    cuerpo->addWidget(usar);

    auto *fila = new QHBoxLayout();
    fila->addWidget(
        texto_con_rol(QStringLiteral("Avisar con"), QStringLiteral("etiqueta"), this, false));
    dias = new QSpinBox(this);
    // The range must come before the value: a spin box starts at 0 to 99, and a stored 120 would
    // be cut to 99. Values outside 1 to 365 are brought to the nearest end.
    dias->setRange(1, 365);
    dias->setSuffix(QStringLiteral(" días"));
    dias->setValue(aviso);
    // The connection below reports only later changes of the tick, so the starting state is set
    // here.
    dias->setEnabled(activas);
    fila->addWidget(dias);
    fila->addWidget(
        texto_con_rol(QStringLiteral("de anticipación"), QStringLiteral("etiqueta"), this, false));
    fila->addStretch();
    cuerpo->addLayout(fila);
    connect(usar, &QCheckBox::toggled, dias, &QWidget::setEnabled);

    cuerpo->addSpacing(16);
    poner_pie_guardar(cuerpo, this, 36, [this] { guardar(); });
}

void DialogoCaducidades::guardar()
{
    // The days are sent even with expiry switched off, so the number chosen is not lost. On
    // failure the dialog stays open and `guardado` stays false.
    if (!guardado_sin_error(this,
                            [this] { db_.configurar_caducidades(usar->isChecked(), dias->value()); }))
        return;
    guardado = true;
    accept();
}
