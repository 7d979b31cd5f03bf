/*
 * Edits the ticket's settings beside a live preview drawn from a sample sale. The saved
 * configuration is read once to fill the controls; from then on the controls and campos_ hold the
 * state, and config_actual() gathers them for both the preview and the saving, so what is stored
 * is what was shown. Changing a control or the list of fixed lines calls previa(). Nothing reaches
 * the database until guardar() runs, so cancelling drops the changes.
 */
#include "qt_ui/caja/dialogo_config_ticket_qt.h"

#include "caja/ticket.h"
#include "database/database.h"
#include "database/utilidades.h"
#include "nucleo/errores.h"
#include "nucleo/paleta.h"
#include "qt_ui/caja/ticket_qt.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/kit/pantalla_qt.h"
#include "qt_ui/kit/tablas_qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTime>
#include <QElapsedTimer>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QTableView>
#include <QVBoxLayout>

#include <cmath>
#include <limits>

using namespace ticket_qt;

namespace {

// A key that is not in the list is returned as it is, so a line saved with an unknown position
// still shows something in the table.
QString etiqueta_de_posicion(const QString &clave)
{
    for (const auto &[k, etiqueta] : POSICIONES_CAMPO_EXTRA)
        if (clave == QLatin1String(k))
            return QString::fromUtf8(etiqueta);
    return clave;
}

// The index of the value nearest to `valor`; the earlier one on a tie.
template <typename Lista>
int mas_cercano(const Lista &valores, double valor)
{
    int mejor = 0;
    // Starting at infinity lets the first value win the first comparison, and the strict "<" below
    // keeps the earlier one on a tie. With 16, 20 and 24 on offer, 18 is 2 away from the first two
    // and gives index 0. An empty list also gives 0.
    double distancia = std::numeric_limits<double>::infinity();
    int i = 0;
    for (const int v : valores) {
        const double d = std::fabs(v - valor);
        if (d < distancia) {
            distancia = d;
            mejor = i;
        }
        ++i;
    }
    return mejor;
}

} // namespace

DialogoConfigTicket::DialogoConfigTicket(QWidget *padre, Database &db_, const QString &nombre)
    : DialogoConMarco(padre)
    , db(db_)
    , nombre_negocio(nombre_del_negocio(db_, nombre))
{
    QVBoxLayout *cuerpo = armar_marco(QStringLiteral("🧾"), QStringLiteral("Configuración del ticket"), 900);
    cuerpo->setContentsMargins(20, 16, 20, 16);
    const Registro guardada = db.get_ticket_config();

    auto *columnas = new QHBoxLayout();
    columnas->setSpacing(16);
    cuerpo->addLayout(columnas, 1);

    // Left column: the choices, scrolling on a short screen; the buttons stay below it.
    auto *izquierda = new QWidget();
    auto *capa_izq = new QVBoxLayout(izquierda);
    capa_izq->setContentsMargins(0, 0, 6, 0);
    capa_izq->setSpacing(4);
    auto *rejilla = new QGridLayout();
    rejilla->setVerticalSpacing(4);
    // Places one label and its list on a row of the grid. It captures the constructor's locals by
    // reference, so it must not outlive the constructor.
    const auto renglon = [&](int fila, const QString &texto, QComboBox *lista) {
        // The lists shrink to the column; their pop-ups still show whole labels.
        lista->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
        lista->setMinimumContentsLength(14);
        auto *l = new QLabel(texto, izquierda);
        l->setObjectName(QStringLiteral("etiqueta"));
        rejilla->addWidget(l, fila, 0);
        rejilla->addWidget(lista, fila, 1);
    };
    familia = new QComboBox(izquierda);
    familia->addItems(FUENTES_TICKET_DISPONIBLES());
    // findText() gives -1 when the saved typeface is not among those offered; the first one is
    // chosen then, and saving would store that one.
    const int i_familia = familia->findText(texto_de(guardada, "fuente_familia"));
    familia->setCurrentIndex(i_familia >= 0 ? i_familia : 0);
    renglon(0, QStringLiteral("Tipo de letra:"), familia);

    tamano = new QComboBox(izquierda);
    for (int t : TAMANOS_LETRA)
        tamano->addItem(QString::number(t), t);
    // A saved size that is not offered selects the closest one instead of leaving the list blank.
    // The item's data holds the number, which config_actual() reads back.
    tamano->setCurrentIndex(mas_cercano(TAMANOS_LETRA, numero_de(guardada, "fuente_tamano", 20)));
    renglon(1, QStringLiteral("Tamaño de letra:"), tamano);

    papel = new QComboBox(izquierda);
    // anchos is filled in step with the list, so the index found by mas_cercano() is also the
    // index of the paper in the combo.
    QList<int> anchos;
    for (const auto &[etiqueta, ancho] : ANCHOS_PAPEL_TICKET) {
        papel->addItem(QString::fromUtf8(etiqueta), ancho);
        anchos << ancho;
    }
    papel->setCurrentIndex(mas_cercano(anchos, numero_de(guardada, "ancho_papel_px", 576)));
    renglon(2, QStringLiteral("Papel (ajustar al ancho):"), papel);

    escala = new QComboBox(izquierda);
    for (int e : ESCALAS_CONTENIDO_TICKET)
        escala->addItem(QStringLiteral("%1%").arg(e), e);
    // Unlike the size and the paper, the scale needs an exact match: a saved percentage that is
    // not offered falls back to the first entry, not the nearest.
    const int i_escala = escala->findData(int(numero_de(guardada, "escala_contenido", 100)));
    escala->setCurrentIndex(i_escala >= 0 ? i_escala : 0);
    renglon(3, QStringLiteral("Escala del contenido:"), escala);
    rejilla->setColumnStretch(1, 1);
    capa_izq->addLayout(rejilla);

    logo = new QCheckBox(QStringLiteral("Imprimir el logo del negocio"), izquierda);
    logo->setChecked(bandera_de(guardada, "mostrar_logo", true));
    negrita = new QCheckBox(QStringLiteral("Negritas"), izquierda);
    negrita->setChecked(bandera_de(guardada, "negrita", false));
    auto *casillas = new QHBoxLayout();
    casillas->addWidget(logo);
    casillas->addWidget(negrita);
    casillas->addStretch(1);
    capa_izq->addLayout(casillas);

    auto *grupo = new QGroupBox(QStringLiteral("Datos fijos del negocio"), izquierda);
    auto *capa_grupo = new QVBoxLayout(grupo);
    capa_grupo->setSpacing(6);
    capa_grupo->setContentsMargins(8, 8, 8, 8);
    capa_grupo->addWidget(texto_con_rol(
        QStringLiteral("Salen en TODOS los tickets: el RFC que le piden para facturar, la "
                       "dirección, el teléfono, un «Síguenos en Facebook». Cada uno va donde tú "
                       "digas — junto a los datos de la venta, o hasta abajo del ticket."),
        QStringLiteral("ayuda"), grupo));
    // The text column sorts by its lower-case form, so capitals do not split the order. The
    // position column shows the label but sorts by the stored key, so its order may differ from
    // the alphabetical order of the labels.
    modelo_ = new ModeloTabla(
        {Columna{.etiqueta = QStringLiteral("Texto"),
                 .dibujar = [](const Fila &f) { return f[QStringLiteral("texto")]; },
                 .ancho = 300,
                 .ordenar = [](const Fila &f) { return QVariant(f.texto(QStringLiteral("texto")).toLower()); }},
         Columna{.etiqueta = QStringLiteral("¿Dónde sale?"),
                 .dibujar = [](const Fila &f) { return QVariant(etiqueta_de_posicion(f.texto(QStringLiteral("posicion")))); },
                 .ancho = 200,
                 .ordenar = [](const Fila &f) { return f[QStringLiteral("posicion")]; }}},
        {}, {}, {}, this);
    const TablaArmada armada = armar_tabla(modelo_, {}, {}, true, grupo);
    tabla = armada.tabla;
    // Kept because quitar_campo() must translate the row seen in the table into the row stored in
    // the model.
    orden_ = armada.proxy;
    tabla->setMaximumHeight(140);
    capa_grupo->addWidget(tabla);
    auto *entrada = new QHBoxLayout();
    campo_texto = new QLineEdit(grupo);
    campo_texto->setPlaceholderText(QStringLiteral("Ej: RFC ABC123456T1A"));
    campo_texto->setMinimumWidth(240);
    campo_posicion = new QComboBox(grupo);
    // The user sees the label while the item's data carries the key; the key is what
    // agregar_campo() stores.
    for (const auto &[clave, etiqueta] : POSICIONES_CAMPO_EXTRA)
        campo_posicion->addItem(QString::fromUtf8(etiqueta), QString::fromLatin1(clave));
    campo_posicion->setCurrentIndex(campo_posicion->findData(QStringLiteral("final")));
    campo_posicion->setSizeAdjustPolicy(QComboBox::AdjustToMinimumContentsLengthWithIcon);
    campo_posicion->setMinimumContentsLength(10);
    auto *agregar = boton_de_dialogo(QStringLiteral("Agregar"), QString(EXITO), QStringLiteral("white"), 34, grupo);
    auto *quitar = boton_de_dialogo(QStringLiteral("Quitar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, grupo);
    // Two rows, so the left column stays narrow enough beside the preview on a 1024 screen.
    capa_grupo->addWidget(campo_texto);
    entrada->addWidget(campo_posicion, 1);
    entrada->addWidget(agregar);
    entrada->addWidget(quitar);
    capa_grupo->addLayout(entrada);
    capa_izq->addWidget(grupo);
    capa_izq->addStretch(1);
    QScrollArea *columna_izq = area_con_barras(izquierda, false);
    // Wide enough for the entry row, and the window still within a 1024-pixel screen.
    columna_izq->setMinimumWidth(490);
    columnas->addWidget(columna_izq, 1);

    // Right column: the preview.
    auto *grupo_previa = new QGroupBox(QStringLiteral("Vista previa"), this);
    auto *capa_previa = new QVBoxLayout(grupo_previa);
    vista = new QLabel(grupo_previa);
    // Kept as a member because each preview is scaled to the usable width of this area.
    area = area_de_previa(vista, grupo_previa);
    capa_previa->addWidget(area);

    // The buttons go under the preview, whose box gives up height on a short screen; the left
    // column keeps the whole height for its choices.
    auto *derecha = new QVBoxLayout();
    derecha->addWidget(grupo_previa, 1);
    derecha->addSpacing(12);
    auto *pie = new QHBoxLayout();
    pie->setSpacing(8);
    pie->addStretch(1);
    boton_guardar = boton_de_dialogo(QStringLiteral("Guardar"), QString(EXITO), QStringLiteral("white"), 34, this);
    boton_cancelar = boton_de_dialogo(QStringLiteral("Cancelar"), QString(FONDO_ALT), QString(TEXTO_BOTON_NEUTRO), 34, this);
    pie->addWidget(boton_guardar);
    pie->addWidget(boton_cancelar);
    derecha->addLayout(pie);
    columnas->addLayout(derecha, 0);

    // A configuration without campos_extra starts from an empty array. The table and campos_ are
    // both filled here, before the first preview reads them.
    poner_campos(campos_extra_activos(guardada.contains("campos_extra") ? guardada.at("campos_extra")
                                                                        : Registro::array()));

    // Connected only now, after the controls hold the saved values. Connected earlier, loading
    // each of them could draw a preview from a half-filled form; this way the single previa() call
    // below draws the first one.
    for (QComboBox *c : {familia, tamano, papel, escala})
        connect(c, &QComboBox::currentIndexChanged, this, &DialogoConfigTicket::previa);
    for (QCheckBox *c : {logo, negrita})
        connect(c, &QCheckBox::toggled, this, &DialogoConfigTicket::previa);
    connect(agregar, &QPushButton::clicked, this, &DialogoConfigTicket::agregar_campo);
    connect(campo_texto, &QLineEdit::returnPressed, this, &DialogoConfigTicket::agregar_campo);
    connect(quitar, &QPushButton::clicked, this, &DialogoConfigTicket::quitar_campo);
    connect(boton_guardar, &QPushButton::clicked, this, &DialogoConfigTicket::guardar);
    connect(boton_cancelar, &QPushButton::clicked, this, &QDialog::reject);
    previa();
    // The size it asks for (Qt alone would stop at two thirds of the screen); the first showing
    // fits it into the screen.
    resize(sizeHint());
}

// Replaces the list and the table together. Rows are added in the order of campos_, so a model row
// is also an index into the array; quitar_campo() depends on that. A value that is not an array
// counts as an empty list. It does not redraw the preview, so callers do that once they finish.
void DialogoConfigTicket::poner_campos(const Registro &campos)
{
    campos_ = campos.is_array() ? campos : Registro::array();
    Filas filas;
    for (const Registro &c : campos_) {
        Fila f;
        f.poner(QStringLiteral("texto"), texto_de(c, "texto"));
        f.poner(QStringLiteral("posicion"), texto_de(c, "posicion"));
        filas << f;
    }
    modelo_->poner(filas);
}

// Built entirely from the controls and campos_, not from the configuration read at the start. A
// new setting must be added here as well as in the constructor, or it will reach neither the
// preview nor the database.
Registro DialogoConfigTicket::config_actual() const
{
    Registro r = Registro::object();
    r["fuente_familia"] = a_std(familia->currentText());
    r["fuente_tamano"] = tamano->currentData().toInt();
    r["mostrar_logo"] = logo->isChecked();
    r["negrita"] = negrita->isChecked();
    r["campos_extra"] = campos_;
    r["ancho_papel_px"] = papel->currentData().toInt();
    r["escala_contenido"] = escala->currentData().toInt();
    return r;
}

// Draws the sample sale with the unsaved choices through generar_ticket_imagen(). It runs on each
// change, so a failure is shown in the preview's place instead of in a message box, and the next
// change tries again.
void DialogoConfigTicket::previa()
{
    QElapsedTimer reloj;
    reloj.start();
    try {
        Registro venta = VENTA_MUESTRA();
        // The sample's date is replaced with the current time, in the form 2024-05-09 14:30.
        venta["fecha"] = a_std(QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm")));
        const std::optional<QString> ruta_logo = utilidades::ruta_del_logo(db);
        const QImage img = generar_ticket_imagen(nombre_negocio, venta, DETALLE_MUESTRA(),
                                                 config_actual(), ruta_logo.value_or(QString()));
        // The image is fitted to the area's width, and the label then takes the size of the
        // result, so a long ticket is scrolled instead of squeezed.
        const QPixmap p = ajustar_al_ancho(pixmap_de(img), ancho_util(area));
        vista->setPixmap(p);
        vista->resize(p.size());
    } catch (const std::exception &e) {
        vista->setPixmap(QPixmap());
        vista->setText(QStringLiteral("No se pudo generar la vista previa:\n%1").arg(texto_del_error(e)));
    }
    // Nanoseconds to milliseconds with the fraction kept: 12,500,000 ns gives 12.5. A failed
    // drawing is timed too.
    ms_ultima_previa = reloj.nsecsElapsed() / 1e6;
}

void DialogoConfigTicket::agregar_campo()
{
    // Blank input adds nothing, and spaces around the text are not stored. The Agregar button and
    // Enter in the text field both lead here.
    const QString texto = campo_texto->text().trimmed();
    if (texto.isEmpty())
        return;
    Registro c = Registro::object();
    c["texto"] = a_std(texto);
    c["posicion"] = a_std(campo_posicion->currentData().toString());
    // The new line goes at the end of a copy, and poner_campos() takes the copy over, so the array
    // and the table change in one place.
    Registro nuevos = campos_;
    nuevos.push_back(c);
    poner_campos(nuevos);
    // Only the text is cleared. The chosen position stays, which helps when several lines go to
    // the same place.
    campo_texto->clear();
    previa();
}

void DialogoConfigTicket::quitar_campo()
{
    const QModelIndexList elegidas = tabla->selectionModel() ? tabla->selectionModel()->selectedRows()
                                                             : QModelIndexList();
    if (elegidas.isEmpty())
        return;
    // The table may be sorted: the stored position comes through the sort proxy.
    const int fila = orden_->mapToSource(elegidas.first()).row();
    // An index that does not map to a stored line gives row -1; the test keeps it, and a row past
    // the end, away from erase().
    if (fila < 0 || fila >= int(campos_.size()))
        return;
    Registro nuevos = campos_;
    // The index is the stored one, not the visible one. With "Tel" and "Dirección" stored as 0 and
    // 1 and the table sorted by text, picking the top row maps to 1 and removes "Dirección".
    nuevos.erase(nuevos.begin() + fila);
    poner_campos(nuevos);
    previa();
}

// If the store throws, the message is shown and the dialog stays open with the choices intact,
// ready for another attempt.
void DialogoConfigTicket::guardar()
{
    try {
        db.set_ticket_config(config_actual());
    } catch (const std::exception &e) {
        showerror(QStringLiteral("No se pudo guardar"),
                  QStringLiteral("No se pudo guardar la configuración del ticket:\n%1")
                      .arg(texto_del_error(e)),
                  this);
        return;
    }
    // Set only after the store has returned without an error, so guardado stays false after a
    // cancel or a failed attempt.
    guardado = true;
    accept();
}

// A resize may arrive while the constructor is still building, when tabla is null, hence the test.
// A height of 600 limits the table to 84 pixels and one of 680 or more allows 140.
void DialogoConfigTicket::resizeEvent(QResizeEvent *evento)
{
    // Four lines of the table in view; two in a short window (a 1024 × 600 counter), so the rest
    // of the left column stays in sight. More lines scroll inside the table.
    if (tabla)
        tabla->setMaximumHeight(height() < 680 ? 84 : 140);
    DialogoConMarco::resizeEvent(evento);
}
