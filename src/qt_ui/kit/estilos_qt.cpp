/*
 * Keeps one process-wide look and turns it into style sheet text. aplicar_color writes the system
 * colour pair and aplicar_apariencia the other four values; cargar_apariencia fills both from the
 * settings, and until a setter runs the factory values hold. hoja reads the shared values as they
 * are at the call, so text built earlier keeps the old colours until the caller builds it and sets
 * it again. Reads and writes of the settings catch every exception and fall back to a default, so
 * a failing database does not keep a window from opening.
 */
#include "qt_ui/kit/estilos_qt.h"

#include "database/database.h"
#include "nucleo/fuentes.h"
#include "qt_ui/kit/apariencia_qt.h"
#include "qt_ui/kit/indicadores_qt.h"

#include <QColor>
#include <QWidget>

namespace {

// The single record behind the getters and hoja. Each field starts at its factory value, so a
// sheet built before any setting is read is already complete. primario and primario_oscuro belong
// together and are written only by aplicar_color; the other four are written only by
// aplicar_apariencia.
struct Apariencia
{
    QString primario{PRIMARIO_DE_FABRICA};
    QString primario_oscuro{PRIMARIO_OSCURO_DE_FABRICA};
    QString encabezado{ENCABEZADO_TABLA_DE_FABRICA};
    QString texto_encabezado{TEXTO_ENCABEZADO_TABLA_DE_FABRICA};
    QString zebra{ZEBRA_DE_FABRICA};
    QString familia{FAMILIA_DE_FABRICA};
};

// Built on first use and then shared for the life of the process. It hands out a reference so that
// the setters change the same record the getters read. Nothing locks it, so changes and reads
// belong on one thread.
Apariencia &actual()
{
    static Apariencia a;
    return a;
}

// Null and empty texts both count as missing. Nothing is trimmed here, so a text of spaces is kept
// as a value, unlike in aplicar_color.
QString o_fabrica(const QString &valor, QLatin1StringView fabrica)
{
    return valor.isEmpty() ? QString(fabrica) : valor;
}

} // namespace

QString PRIMARIO()
{
    return actual().primario;
}
QString PRIMARIO_OSCURO()
{
    return actual().primario_oscuro;
}
QString ENCABEZADO_TABLA()
{
    return actual().encabezado;
}
QString TEXTO_ENCABEZADO_TABLA()
{
    return actual().texto_encabezado;
}
QString ZEBRA()
{
    return actual().zebra;
}
QString FAMILIA()
{
    return actual().familia;
}

QString aplicar_color(const QString &color)
{
    const QString t = color.trimmed();
    Apariencia &a = actual();
    // Both shades change together in either branch, so the dark one never lags behind the system
    // colour. A text of spaces trims to empty and restores the factory pair; " #336699 " is stored
    // as "#336699", and its dark shade is computed from that trimmed text.
    if (t.isEmpty()) {
        a.primario = QString(PRIMARIO_DE_FABRICA);
        a.primario_oscuro = QString(PRIMARIO_OSCURO_DE_FABRICA);
    } else {
        a.primario = t;
        a.primario_oscuro = oscurecer(t);
    }
    return a.primario;
}

void aplicar_apariencia(const QString &encabezado, const QString &texto_encabezado,
                        const QString &zebra, const QString &familia)
{
    // All four fields are rewritten on every call: passing only a zebra also resets the header
    // colours and the family. The system colour pair is left alone.
    Apariencia &a = actual();
    a.encabezado = o_fabrica(encabezado, ENCABEZADO_TABLA_DE_FABRICA);
    a.texto_encabezado = o_fabrica(texto_encabezado, TEXTO_ENCABEZADO_TABLA_DE_FABRICA);
    a.zebra = o_fabrica(zebra, ZEBRA_DE_FABRICA);
    a.familia = o_fabrica(familia, FAMILIA_DE_FABRICA);
}

void cargar_color_guardado(Database &db)
{
    QString guardado;
    // The look never stops the program: an unread colour is the factory one.
    try {
        guardado = db.get_config(QStringLiteral("color_sistema"), QString());
    } catch (...) {
        // The empty text is what selects the factory pair, because aplicar_color treats it as a
        // reset, even when another colour was in use before.
        guardado.clear();
    }
    aplicar_color(guardado);
}

void cargar_apariencia(Database &db)
{
    // Unread settings give the factory look; the windows open all the same.
    try {
        // The system colour goes first: the header choice "azul" follows it.
        cargar_color_guardado(db);
        const auto [fondo, texto] = color_encabezado(
            db.get_config(QStringLiteral("color_encabezado_tabla"), QStringLiteral("gris")));
        const QString zebra = color_zebra(
            db.get_config(QStringLiteral("estilo_zebra_tabla"), QStringLiteral("gris")));
        const QString familia =
            familia_de(db.get_config(QStringLiteral("fuente_sistema"), QStringLiteral("segoe")));
        // Applied only once the three settings have been read, so a failure halfway cannot leave
        // new header colours beside an old zebra or family.
        aplicar_apariencia(fondo, texto, zebra, familia);
    } catch (...) {
        // Resets header, zebra and family only. A system colour already loaded stays, because
        // cargar_color_guardado deals with its own read failure and does not bring the code here.
        aplicar_apariencia();
    }
}

bool preferencia_guardada(Database &db, const QString &clave)
{
    // A yes/no preference that cannot be read is a no, by the preferences' own rule.
    try {
        // The default "0" makes a key that was never stored read as false. The comparison is
        // exact, so "true" or "1 " is false as well; guardar_preferencia writes nothing but "1"
        // and "0".
        return db.get_config(clave, QStringLiteral("0")) == QLatin1String("1");
    } catch (...) {
        return false;
    }
}

void guardar_preferencia(Database &db, const QString &clave, bool valor)
{
    try {
        db.set_config(clave, valor ? QStringLiteral("1") : QStringLiteral("0"));
    } catch (...) {
        // A preference that cannot be stored is only lost for the next start.
    }
}

bool tema_oscuro_guardado(Database &db)
{
    return preferencia_guardada(db, CLAVE_TEMA);
}
void guardar_tema_oscuro(Database &db, bool oscuro)
{
    guardar_preferencia(db, CLAVE_TEMA, oscuro);
}
bool menu_plegado_guardado(Database &db)
{
    return preferencia_guardada(db, CLAVE_MENU_PLEGADO);
}
void guardar_menu_plegado(Database &db, bool plegado)
{
    guardar_preferencia(db, CLAVE_MENU_PLEGADO, plegado);
}

QString color_de_la_caja(Database &db)
{
    // The look never stops the program: an unread colour is the factory one.
    try {
        // Asked of the settings at each call and not kept in the shared record, so neither
        // aplicar_color nor cargar_apariencia affects it. Trimming comes before the test, so a
        // text of spaces also gives COLOR_VENTAS.
        const QString c = db.get_config(QStringLiteral("color_ventas_fondo"), QString()).trimmed();
        return c.isEmpty() ? QString(COLOR_VENTAS) : c;
    } catch (...) {
        return QString(COLOR_VENTAS);
    }
}

QString color_del_rail(bool oscuro)
{
    // The dark rail takes the tone hoja(true) gives to tables and fields. Neither theme follows
    // the system colour here.
    return oscuro ? QString(O_PANEL) : QString(COLOR_RAIL);
}

QString color_de_seccion(const QString &color, bool oscuro)
{
    return oscuro ? aclarar(color, 0.55) : color;
}

QString estilo_boton(const QString &fondo, const QString &color_texto, const QString &hover,
                     const QString &borde)
{
    const QString contorno = borde.isEmpty() ? QStringLiteral("border: none;")
                                             : QStringLiteral("border: 1px solid %1;").arg(borde);
    // The default button (Enter) carries an outline of its own colour, darker, and the focused
    // one an amber ring; the padding gives back the ring's width so no button changes size.
    const QColor base = QColor::fromString(fondo.trimmed());
    // darker(170) divides the brightness by 1.7, so a "#ffffff" button gets a "#969696" outline. A
    // background that does not parse as a plain colour, such as a gradient, takes TEXTO_TENUE
    // instead.
    const QString anillo_defecto =
        base.isValid() ? base.darker(170).name() : QString(TEXTO_TENUE);
    // Border plus padding must add up to the same in every state. Without an outline the plain
    // button takes 0 + 8 and 0 + 16 pixels, the ringed one 2 + 6 and 2 + 14. With an outline it is
    // 1 + 8 and 1 + 16 against 2 + 7 and 2 + 15. A change to the base padding or the ring width
    // has to be carried over to these figures.
    const QString relleno = borde.isEmpty() ? QStringLiteral("6px 14px") : QStringLiteral("7px 15px");
    // Rules of equal weight are settled by their order: focus stands after default, so a default
    // button that also has the focus shows the amber ring. The values go in through a single arg
    // call, which does not look for place markers inside the texts it has just inserted.
    return QStringLiteral("QPushButton { background: %1; color: %2; %3 border-radius: 8px; "
                          "padding: 8px 16px; font-size: 11pt; font-weight: bold; }\n"
                          "QPushButton:hover { background: %4; }\n"
                          "QPushButton:disabled { background: %5; color: %6; }\n"
                          "QPushButton:default { border: 2px solid %7; padding: %9; }\n"
                          "QPushButton:focus { border: 2px solid %8; padding: %9; }")
        .arg(fondo, color_texto, contorno, hover.isEmpty() ? fondo : hover, QString(FONDO_ALT),
             QString(TEXTO_MUY_TENUE), anillo_defecto, QString(COLOR_FOCO), relleno);
}

QString hoja_de(const QWidget *padre)
{
    // styleSheet() gives only the text set on that very widget, not what it inherits. A plain
    // child of a dark window therefore yields the light sheet; to match the window, pass the
    // widget that carries the sheet.
    if (padre && !padre->styleSheet().isEmpty())
        return padre->styleSheet();
    return hoja();
}

QString hoja(bool oscuro)
{
    const Apariencia &a = actual();
    const QString fondo = oscuro ? QString(O_FONDO) : QString(FONDO);
    const QString panel = oscuro ? QString(O_PANEL) : QStringLiteral("#ffffff");
    const QString texto = oscuro ? QString(O_TEXTO) : QString(TEXTO);
    const QString tenue = oscuro ? QString(O_TEXTO_TENUE) : QString(TEXTO_TENUE);
    const QString borde = oscuro ? QString(O_BORDE) : QString(BORDE);
    // The dark theme has fixed zebra and header colours, so the saved choices for them show only
    // in the light one. The system colour and the font family apply to both.
    const QString zebra = oscuro ? QString(O_ZEBRA) : a.zebra;
    const QString encabezado = oscuro ? QString(O_ENCABEZADO) : a.encabezado;
    const QString texto_encabezado = oscuro ? QString(O_TEXTO) : a.texto_encabezado;
    const QString entrada = oscuro ? QString(O_PANEL) : QStringLiteral("#ffffff");
    const QString control = oscuro ? QStringLiteral("#6b7079") : QStringLiteral("#8a9099");
    const QString primario = a.primario;
    const QString familia = familia_instalada(a.familia);

    QString h;
    // A type selector also matches subclasses, so this rule reaches every widget. It weighs the
    // same as the QTableView or QLineEdit rules and must stay ahead of them: placed later, it
    // would undo their backgrounds and font sizes.
    h += QStringLiteral(
             "QWidget { background: %1; color: %2; font-family: '%3'; font-size: 12pt; }\n")
             .arg(fondo, texto, familia);
    // An object name outranks a type or a state in a selector, so the role rules hold wherever
    // they stand in the sheet. For the same reason the QLabel:disabled colour near the end does
    // not dim a label that has one of these names.
    h += QStringLiteral("QLabel#encabezado { background: %1; color: white; font-size: 14pt; "
                        "font-weight: bold; padding: 18px 24px; }\n")
             .arg(primario);
    h += QStringLiteral("QLabel#etiqueta { color: %1; font-size: 13pt; font-weight: bold; "
                        "background: transparent; }\n")
             .arg(tenue);
    h += QStringLiteral("QLabel#ayuda { color: %1; font-size: 11pt; background: transparent; }\n")
             .arg(QString(TEXTO_MUY_TENUE));
    h += QStringLiteral("QLabel#aviso { color: %1; font-size: 11pt; background: transparent; }\n")
             .arg(QString(PELIGRO));
    h += QStringLiteral("QLabel#cuenta { background: %1; color: %2; border-radius: 8px; "
                        "padding: 8px 12px; font-size: 14pt; font-weight: bold; }\n")
             .arg(QString(AZUL_SUAVE), a.primario_oscuro);
    // The zebra colour shows only in views that have alternating row colours turned on; the sheet
    // cannot turn them on by this colour alone.
    h += QStringLiteral("QTableView { background: %1; alternate-background-color: %2; "
                        "border: 1px solid %3; border-radius: 6px; font-size: 11pt; "
                        "selection-background-color: %4; selection-color: white; "
                        "gridline-color: transparent; }\n")
             .arg(panel, zebra, borde, primario);
    h += QStringLiteral("QHeaderView::section { background: %1; color: %2; border: none; "
                        "padding: 8px; font-size: 11pt; font-weight: bold; }\n")
             .arg(encabezado, texto_encabezado);
    const QString campos =
        QStringLiteral("QTextEdit, QLineEdit, QComboBox, QDateEdit, QDoubleSpinBox, QSpinBox");
    h += QStringLiteral("%1 { background: %2; color: %3; border: 1px solid %4; border-radius: 6px; "
                        "padding: 6px 8px; font-size: 13pt; }\n")
             .arg(campos, entrada, texto, borde);
    h += QStringLiteral("QTextEdit:focus, QLineEdit:focus, QComboBox:focus, QDateEdit:focus, "
                        "QDoubleSpinBox:focus, QSpinBox:focus { border: 1px solid %1; }\n")
             .arg(primario);
    // A field that cannot be edited must not pass for one: flat on a duller ground, dimmed text
    // and a dashed outline, in both themes (a click on it does nothing).
    const QString fondo_apagado = oscuro ? QString(O_FONDO) : QString(FONDO_ALT);
    const QString texto_apagado = oscuro ? QString(O_TEXTO_TENUE) : QString(TEXTO_MUY_TENUE);
    h += QStringLiteral("QTextEdit:disabled, QLineEdit:disabled, QComboBox:disabled, "
                        "QDateEdit:disabled, QDoubleSpinBox:disabled, QSpinBox:disabled "
                        "{ background: %1; color: %2; border: 1px dashed %3; }\n")
             .arg(fondo_apagado, texto_apagado, control);
    // Keeps the digits clear of the 20-pixel buttons drawn at the right edge. It must follow the
    // general field rule, whose padding has the same weight and would otherwise win.
    h += QStringLiteral("QSpinBox, QDoubleSpinBox { padding-right: 22px; }\n");
    // A styled field loses the native arrows of its buttons: the sheet draws them.
    const QString flechas = QStringLiteral("QSpinBox, QDoubleSpinBox, QDateEdit, QTimeEdit");
    const QString arriba = url_de_indicador(Indicador::FlechaArriba, tenue);
    const QString abajo = url_de_indicador(Indicador::FlechaAbajo, tenue);
    // The paler arrows serve disabled fields and also the "off" state, in which a number has
    // reached its limit and that arrow can go no further.
    const QString arriba_gris = url_de_indicador(Indicador::FlechaArriba, borde);
    const QString abajo_gris = url_de_indicador(Indicador::FlechaAbajo, borde);
    // One block is written per class, because in a comma-separated list a sub-control binds only
    // to the selector it is attached to: "QSpinBox, QDateEdit::up-button" would style the whole
    // spin box and only the button of the date field.
    for (const QString &f : flechas.split(QStringLiteral(", "))) {
        h += QStringLiteral("%1::up-button { subcontrol-origin: border; subcontrol-position: top "
                            "right; width: 20px; border: none; border-left: 1px solid %2; "
                            "border-top-right-radius: 6px; background: transparent; }\n"
                            "%1::down-button { subcontrol-origin: border; subcontrol-position: "
                            "bottom right; width: 20px; border: none; border-left: 1px solid %2; "
                            "border-bottom-right-radius: 6px; background: transparent; }\n"
                            "%1::up-button:hover, %1::down-button:hover { background: %3; }\n"
                            "%1::up-arrow { image: %4; width: 10px; height: 6px; }\n"
                            "%1::down-arrow { image: %5; width: 10px; height: 6px; }\n"
                            "%1::up-arrow:disabled, %1::up-arrow:off { image: %6; }\n"
                            "%1::down-arrow:disabled, %1::down-arrow:off { image: %7; }\n")
                 .arg(f, borde, zebra, arriba, abajo, arriba_gris, abajo_gris);
    }
    // The drop-down's own button, without the native frame and its shadow.
    h += QStringLiteral("QComboBox::drop-down, QDateEdit::drop-down { subcontrol-origin: padding; "
                        "subcontrol-position: center right; width: 22px; border: none; "
                        "background: transparent; }\n"
                        "QComboBox::down-arrow, QDateEdit::down-arrow { image: %1; width: 10px; "
                        "height: 6px; }\n"
                        "QComboBox::down-arrow:disabled, QDateEdit::down-arrow:disabled "
                        "{ image: %2; }\n")
             .arg(abajo, abajo_gris);
    h += QStringLiteral(
             "QComboBox QAbstractItemView { background: %1; alternate-background-color: %2; "
             "color: %3; selection-background-color: %4; selection-color: white; }\n")
             .arg(entrada, zebra, texto, primario);
    // The list's own frame, so no band of the light palette shows around it.
    h += QStringLiteral("QComboBox QAbstractItemView { border: 1px solid %1; outline: 0; "
                        "padding: 0px; }\n"
                        "QComboBox QFrame { background: %2; border: none; }\n")
             .arg(borde, entrada);
    // The bar is 12 pixels thick and the handle has a margin of 2 on each side, which leaves 8, so
    // a radius of 4 rounds its ends fully. The minimum lengths keep the handle large enough to
    // grab in very long lists, and the zero-sized lines remove the arrow buttons.
    h += QStringLiteral(
             "QScrollBar:vertical { background: transparent; width: 12px; margin: 0px; }\n"
             "QScrollBar:horizontal { background: transparent; height: 12px; margin: 0px; }\n"
             "QScrollBar::handle { background: %1; border-radius: 4px; margin: 2px; }\n"
             "QScrollBar::handle:vertical { min-height: 28px; }\n"
             "QScrollBar::handle:horizontal { min-width: 28px; }\n"
             "QScrollBar::handle:hover { background: %2; }\n"
             "QScrollBar::add-line, QScrollBar::sub-line { width: 0px; height: 0px; border: none; "
             "background: none; }\n"
             "QScrollBar::add-page, QScrollBar::sub-page { background: none; }\n")
             .arg(control, primario);
    h += QStringLiteral("QSplitter::handle { background: %1; width: 4px; }\n").arg(borde);
    h += QStringLiteral("QRadioButton, QCheckBox { background: transparent; font-size: 12pt; "
                        "spacing: 8px; }\n");
    h +=
        QStringLiteral("QCheckBox::indicator, QRadioButton::indicator { width: 18px; height: 18px; "
                       "border: 2px solid %1; background: %2; }\n")
            .arg(control, entrada);
    h += QStringLiteral("QCheckBox::indicator { border-radius: 4px; }\n");
    // Half of the outer size: 18 pixels plus a 2-pixel border on both sides makes 22, so a radius
    // of 11 gives a circle. It has to change along with the indicator's width or border.
    h += QStringLiteral("QRadioButton::indicator { border-radius: 11px; }\n");
    h += QStringLiteral("QCheckBox::indicator:hover, QRadioButton::indicator:hover "
                        "{ border-color: %1; }\n")
             .arg(primario);
    // Fills both kinds of indicator with the system colour. The radio rule that follows replaces
    // this fill with its gradient, which works only because it comes later with the same weight.
    h += QStringLiteral("QCheckBox::indicator:checked, QRadioButton::indicator:checked "
                        "{ background: %1; border-color: %1; }\n")
             .arg(primario);
    // A ticked box shows its tick; a chosen option a white dot inside its ring.
    h += QStringLiteral("QCheckBox::indicator:checked { image: %1; }\n"
                        "QRadioButton::indicator:checked { background: qradialgradient(cx: 0.5, "
                        "cy: 0.5, radius: 0.5, fx: 0.5, fy: 0.5, stop: 0 white, stop: 0.4 white, "
                        "stop: 0.5 %2, stop: 1 %2); }\n")
             .arg(url_de_indicador(Indicador::Palomita, QStringLiteral("#ffffff")), primario);
    h += QStringLiteral("QCheckBox:focus, QRadioButton:focus { color: %1; }\n"
                        "QCheckBox::indicator:focus, QRadioButton::indicator:focus "
                        "{ border-color: %1; }\n")
             .arg(primario);
    // Stands after the checked, hover and focus rules, which weigh the same, so a disabled
    // indicator loses the system colour from its fill and border.
    h += QStringLiteral("QCheckBox::indicator:disabled, QRadioButton::indicator:disabled "
                        "{ border-color: %1; background: %2; }\n"
                        "QCheckBox:disabled, QRadioButton:disabled, QLabel:disabled "
                        "{ color: %3; }\n")
             .arg(borde, fondo, texto_apagado);
    h += QStringLiteral(
             "QToolTip { background: %1; color: %2; border: 1px solid %3; padding: 4px; }\n")
             .arg(panel, texto, borde);
    return h;
}
