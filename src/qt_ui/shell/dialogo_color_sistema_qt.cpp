/*
 * Lets the user choose the system colour, preview it and save it. The pending choice lives in
 * color_, which poner_color() sets together with the sample, so what is shown is what guardar()
 * will store. The constructor starts it from the saved setting, elegir() replaces it from the
 * colour picker, and guardar() writes it to the database before applying it to the style. Until
 * then, cancelling leaves the stored colour as it was.
 */
#include "qt_ui/shell/dialogo_color_sistema_qt.h"

#include "qt_ui/kit/a_salvo_qt.h"
#include "database/database.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/iconos_qt.h"
#include "qt_ui/kit/marco_dialogo_qt.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {
const QString CLAVE_COLOR = QStringLiteral("color_sistema");
}

DialogoColorSistema::DialogoColorSistema(QWidget *padre, Database &db)
    : DialogoConMarco(padre), db_(db)
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🎨"), QStringLiteral("Color del sistema"), 460);
    cuerpo->setContentsMargins(28, 20, 28, 24);
    cuerpo->setSpacing(0);

    cuerpo->addWidget(texto_con_rol(QStringLiteral("Es el color de los encabezados y los botones "
                                                   "principales. Se aplica en cuanto lo guardas."),
                                    QStringLiteral("ayuda"), this));
    cuerpo->addSpacing(12);
    muestra = new QLabel(this);
    muestra->setMinimumHeight(60);
    cuerpo->addWidget(muestra);
    cuerpo->addSpacing(8);
    auto *fila = new QHBoxLayout();
    boton_elegir = boton_de_dialogo(QStringLiteral("Elegir color…"), PRIMARIO(),
                                    QStringLiteral("white"), 36, this);
    fila->addWidget(boton_elegir);
    fila->addStretch();
    cuerpo->addLayout(fila);

    cuerpo->addSpacing(18);
    auto *pie = new QHBoxLayout();
    pie->addStretch();
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO),
                                     QStringLiteral("white"), 36, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT),
                                      QString(TEXTO_BOTON_NEUTRO), 36, this);
    pie->addWidget(boton_guardar);
    pie->addWidget(boton_cancelar);
    cuerpo->addLayout(pie);

    // Unread, the colour is not shown as the factory one: the menu says why instead.
    const QString guardado_color = db_.get_config(CLAVE_COLOR, QString()).trimmed();
    // With no stored colour, or one of only spaces, the dialog starts from PRIMARIO(), and saving
    // without a new choice then stores that one explicitly.
    poner_color(guardado_color.isEmpty() ? PRIMARIO() : guardado_color);

    connect(boton_elegir, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo elegir el color"), [this] { elegir(); }));
    connect(boton_guardar, &QPushButton::clicked, this,
            a_salvo(this, QStringLiteral("No se pudo guardar"), [this] { guardar(); }));
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
}

// The caller must pass a colour that Qt style sheets accept, such as #336699, because the text is
// inserted in the sheet as it is.
void DialogoColorSistema::poner_color(const QString &color)
{
    color_ = color;
    muestra->setText(QStringLiteral("  ") + color);
    muestra->setStyleSheet(QStringLiteral("background: %1; color: white; font-weight: bold; "
                                          "font-size: 14pt; border-radius: 6px; padding: 12px;")
                               .arg(color));
}

void DialogoColorSistema::elegir()
{
    const QString elegido = elegir_color(this, color_, QStringLiteral("Color del sistema"));
    // An empty answer means no colour was chosen; the current one and its sample stay.
    if (!elegido.isEmpty())
        poner_color(elegido);
}

void DialogoColorSistema::guardar()
{
    try {
        db_.set_config(CLAVE_COLOR, color_);
    } catch (const std::exception &e) {
        showerror(
            QStringLiteral("No se pudo guardar"),
            QStringLiteral("No se pudo guardar el color:\n%1").arg(texto_del_error(e)),
            this);
        return;
    }
    // Reached only once the colour is stored, so a failed write leaves the style untouched and the
    // dialog open with the choice kept.
    aplicar_color(color_);
    guardado = true;
    accept();
}
