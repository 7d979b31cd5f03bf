/*
 * Opens the program's modal dialogs and checks both what they show and what they return: yes/no
 * questions, notices, retry or cancel, the colour chooser and the save dialog. A modal call does
 * not return until its window closes, so the tests first hand `al_abrirse_el_modal` a function
 * that notes what the window shows and then answers it. The notes are compared once the call is
 * back, when the window may no longer exist. The typeface and the translators reach the whole
 * application, so the tests that set them take them away again.
 */
#include "qt_ui/comun/esperas.h"
#include "qt_ui/kit/dialogos_qt.h"
#include "qt_ui/kit/estilos_qt.h"
#include "qt_ui/shell/traduccion_qt.h"

#include "nucleo/fuentes.h"

#include <QColorDialog>
#include <QFile>
#include <QFileDialog>
#include <QHeaderView>
#include <QTemporaryDir>
#include <QTranslator>
#include <QTreeView>
#include <QLabel>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

// Either the title or the message is enough to mark a question as destructive. Emptying the cart
// counts, while taking one product out of it does not. The match is on words and not on meaning,
// so "No se pierde nada" counts too.
TEST(Dialogos, PreguntasQueDestruyen)
{
    struct Caso
    {
        const char *titulo;
        const char *mensaje;
        bool destruye;
    };
    const Caso casos[] = {
        {"Confirmar", "¿Vaciar el carrito?", true},
        {"Confirmar", "¿Quitar este producto del carrito?", false},
        {"Eliminar cliente", "¿Seguro?", true},     // the title alone
        {"Aviso", "Los datos se perderán.", true},  // accents removed
        {"Aviso", "SE PERDERÁN los cambios", true}, // case folded
        {"Aviso", "¿Quieres borrarlo?", true},      // inside a longer word
        {"", "Esto es irreversible", true},
        {"Confirmar apertura de turno", "¿Abrir turno de caja con $500.00?", false},
        {"Confirmar importación", "Lo que haya ahora se pierde. ¿Continuar?", true},
        {"Aviso", "Los cambios SE PIERDEN al salir", true},
        {"Aviso", "No se pierde nada: ¿seguir?", true}, // a false match only swaps colours
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje);
        EXPECT_EQ(
            de_las_que_no_se_vuelve(QString::fromUtf8(c.titulo), QString::fromUtf8(c.mensaje)),
            c.destruye);
    }
}

namespace {

// Plain copies of what the box showed, so they can be read after `askyesno` has returned.
struct LoQueSeVio
{
    QColor si, no;
    QString texto_si, texto_no, por_omision;
    QString hoja;
    int botones = 0;
    bool sin_iconos = false;
};

// Opens askyesno, reads the box as shown and answers it with `tecla`.
std::pair<bool, LoQueSeVio> preguntar(const QString &titulo, const QString &mensaje,
                                      bool si_por_omision, Qt::Key tecla, QWidget *padre = nullptr)
{
    LoQueSeVio visto;
    // Registered before `askyesno`, which blocks until the box is answered. The `ASSERT_` macros
    // need a function that returns void: they fit in this lambda but would not compile in
    // `preguntar` itself, which returns a pair.
    al_abrirse_el_modal([&](QWidget *w) {
        auto *caja = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(caja, nullptr);
        auto *si = qobject_cast<QPushButton *>(caja->button(QMessageBox::Yes));
        auto *no = qobject_cast<QPushButton *>(caja->button(QMessageBox::No));
        ASSERT_TRUE(si && no);
        visto.si = color_de_fondo(si);
        visto.no = color_de_fondo(no);
        visto.texto_si = si->text();
        visto.texto_no = no->text();
        visto.sin_iconos = si->icon().isNull() && no->icon().isNull();
        // A box may have no default button; that is noted as an empty text, which matches neither
        // "Sí" nor "No".
        visto.por_omision = caja->defaultButton() ? caja->defaultButton()->text() : QString();
        visto.hoja = caja->styleSheet();
        visto.botones = int(caja->buttons().size());
        // Goes last because the key closes the box. It is sent to the box and not to a button, so
        // Return has to find the default button and Escape the way out.
        QTest::keyClick(caja, tecla);
    });
    const bool respuesta = askyesno(titulo, mensaje, padre, si_por_omision);
    return {respuesta, visto};
}

} // namespace

TEST(Dialogos, SiYNoSePintanSegunLoQueSePregunta)
{
    // Green marks the answer that does no harm and red the other one. In an ordinary question "Sí"
    // is green; when the question destroys something the colours are swapped and "No" is green.
    const QColor verde("#2e7d32"), rojo("#c62828");
    struct Caso
    {
        const char *titulo, *mensaje;
        bool si_por_omision;
        Qt::Key tecla;
        QColor si, no;
        const char *por_omision;
        bool respuesta;
    };
    // The two rows about opening a shift differ only in the key. With "Sí" as default, Return
    // answers true, but Escape still answers false.
    const Caso casos[] = {
        {"Confirmar", "¿Vaciar el carrito?", false, Qt::Key_Return, rojo, verde, "No", false},
        {"Confirmar", "¿Quitar este producto del carrito?", false, Qt::Key_Return, verde, rojo,
         "No", false},
        {"Confirmar apertura de turno", "¿Abrir turno de caja con $500.00?", true, Qt::Key_Return,
         verde, rojo, "Sí", true},
        {"Confirmar apertura de turno", "¿Abrir turno de caja con $500.00?", true, Qt::Key_Escape,
         verde, rojo, "Sí", false},
        {"Eliminar cliente", "¿Seguro?", false, Qt::Key_Escape, rojo, verde, "No", false},
    };
    for (const Caso &c : casos) {
        SCOPED_TRACE(c.mensaje);
        const auto [respuesta, visto] = preguntar(
            QString::fromUtf8(c.titulo), QString::fromUtf8(c.mensaje), c.si_por_omision, c.tecla);
        EXPECT_EQ(visto.botones, 2);
        EXPECT_EQ(visto.texto_si, "Sí");
        EXPECT_EQ(visto.texto_no, "No");
        EXPECT_TRUE(visto.sin_iconos);
        EXPECT_EQ(visto.si, c.si);
        EXPECT_EQ(visto.no, c.no);
        EXPECT_EQ(visto.por_omision, QString::fromUtf8(c.por_omision));
        EXPECT_EQ(respuesta, c.respuesta);
    }
}

// A parent with a sheet of its own passes it on to the box. A parent without one, or no parent,
// gives the default sheet, so the box is never left unstyled.
TEST(Dialogos, LaCajaTomaLaHojaDeSuPadre)
{
    QWidget oscuro;
    oscuro.setStyleSheet(hoja(true));
    QWidget sin_hoja;
    EXPECT_EQ(preguntar("Confirmar", "¿Seguir?", false, Qt::Key_Escape, &oscuro).second.hoja,
              hoja(true));
    EXPECT_EQ(preguntar("Confirmar", "¿Seguir?", false, Qt::Key_Escape, &sin_hoja).second.hoja,
              hoja());
    EXPECT_EQ(preguntar("Confirmar", "¿Seguir?", false, Qt::Key_Escape).second.hoja, hoja());
}

TEST(Dialogos, AvisoDeUnSoloBotonSinColorear)
{
    QString texto, hoja_boton;
    QMessageBox::Icon icono = QMessageBox::NoIcon;
    int botones = 0;
    al_abrirse_el_modal([&](QWidget *w) {
        auto *caja = qobject_cast<QMessageBox *>(w);
        ASSERT_NE(caja, nullptr);
        botones = int(caja->buttons().size());
        texto = caja->buttons().value(0)->text();
        hoja_boton = caja->buttons().value(0)->styleSheet();
        icono = caja->icon();
        QTest::keyClick(caja, Qt::Key_Return);
    });
    // The text contains "eliminar" on purpose: a word that marks a question as destructive must
    // not colour the single button of a notice.
    showinfo("Listo", "Ya puedes eliminar el respaldo viejo.");
    EXPECT_EQ(botones, 1);
    EXPECT_EQ(texto, "Aceptar");
    EXPECT_TRUE(hoja_boton.isEmpty());
    EXPECT_EQ(icono, QMessageBox::Information);
}

TEST(Dialogos, ReintentarOCancelar)
{
    // Both keys give false because "Cancelar" is the default button. Only pressing "Reintentar",
    // as done after the loop, gives true.
    for (const auto &[tecla, esperado] :
         {std::pair{Qt::Key_Return, false}, std::pair{Qt::Key_Escape, false}}) {
        QString por_omision, otro;
        // `tecla` is captured through a copy because C++17 does not let a lambda capture a
        // structured binding directly.
        al_abrirse_el_modal([&, tecla = tecla](QWidget *w) {
            auto *caja = qobject_cast<QMessageBox *>(w);
            ASSERT_NE(caja, nullptr);
            por_omision = caja->defaultButton()->text();
            otro = caja->button(QMessageBox::Retry)->text();
            QTest::keyClick(caja, tecla);
        });
        EXPECT_EQ(askretrycancel("Sin conexión", "No contestó la terminal."), esperado);
        EXPECT_EQ(por_omision, "Cancelar");
        EXPECT_EQ(otro, "Reintentar");
    }
    al_abrirse_el_modal(
        [](QWidget *w) { qobject_cast<QMessageBox *>(w)->button(QMessageBox::Retry)->click(); });
    EXPECT_TRUE(askretrycancel("Sin conexión", "No contestó la terminal."));
}

TEST(Dialogos, ElegirColor)
{
    QString titulo;
    al_abrirse_el_modal([&](QWidget *w) {
        auto *d = qobject_cast<QColorDialog *>(w);
        ASSERT_NE(d, nullptr);
        titulo = d->windowTitle();
        d->setCurrentColor(QColor("#6A1B9A"));
        d->accept();
    });
    // The colour comes back as lowercase "#rrggbb", although it was set with capitals.
    EXPECT_EQ(elegir_color(nullptr, "#1565c0", "Color del sistema"), "#6a1b9a");
    EXPECT_EQ(titulo, "Color del sistema");

    QColor inicial;
    al_abrirse_el_modal([&](QWidget *w) {
        auto *d = qobject_cast<QColorDialog *>(w);
        ASSERT_NE(d, nullptr);
        inicial = d->currentColor();
        d->reject();
    });
    // Cancelling returns an empty text and not the initial colour, so a caller can tell "no
    // change" from choosing the same colour again.
    EXPECT_EQ(elegir_color(nullptr, "#2e7d32", "Color"), "");
    EXPECT_EQ(inicial, QColor("#2e7d32"));
}

TEST(Dialogos, LaCajaUsaLaLetraElegida)
{
    aplicar_apariencia(QString(), QString(), QString(), QStringLiteral("Courier New"));
    // The comparison uses the family that `familia_instalada` gives for the name and not the name
    // itself, so the test does not depend on that exact typeface being present.
    const QString familia = familia_instalada(QStringLiteral("Courier New"));
    for (const bool con_padre : {false, true}) {
        SCOPED_TRACE(con_padre);
        QWidget ventana;
        // With a parent the box takes on this sheet, and the chosen typeface has to hold there as
        // well as in a box without a parent.
        ventana.setStyleSheet(hoja(true));
        QStringList vistas;
        al_abrirse_el_modal([&](QWidget *w) {
            for (QWidget *hijo : w->findChildren<QWidget *>())
                if (qobject_cast<QLabel *>(hijo) || qobject_cast<QPushButton *>(hijo))
                    vistas << hijo->font().family() + " " + hijo->objectName();
            qobject_cast<QMessageBox *>(w)->button(QMessageBox::No)->click();
        });
        askyesno(QStringLiteral("Confirmar"), QStringLiteral("¿Seguir?"),
                 con_padre ? &ventana : nullptr);
        // Without this check, a box in which no label or button was found would pass, since the
        // loop below would have nothing to compare.
        ASSERT_FALSE(vistas.isEmpty());
        for (const QString &v : vistas)
            EXPECT_TRUE(v.startsWith(familia + " ")) << v.toStdString();
    }
    // Back to the default appearance, so that later tests do not inherit the typeface.
    aplicar_apariencia();
}

// The file dialogs speak Mexico's Spanish over Qt's own (Spain's), with their headers whole.
TEST(Dialogos, ElegirArchivoEnEspanolDeMexico)
{
    const QList<QTranslator *> puestas =
        instalar_traducciones(*QCoreApplication::instance(), QLocale(QLocale::Spanish, QLocale::Mexico));
    QTemporaryDir carpeta;
    QFile(carpeta.filePath("corte.pdf")).open(QIODevice::WriteOnly);
    QStringList etiquetas, cabeceras;
    bool enteras = true;
    al_abrirse_el_modal([&](QWidget *w) {
        auto *d = qobject_cast<QFileDialog *>(w);
        ASSERT_NE(d, nullptr);
        // These are the object names Qt gives the labels of its own file dialog. A label that is
        // not found is skipped, and the comparison of the whole list fails at the end.
        for (const char *nombre : {"fileNameLabel", "fileTypeLabel", "lookInLabel"})
            if (auto *l = d->findChild<QLabel *>(QString::fromLatin1(nombre)))
                etiquetas << l->text();
        // The columns belong to the detailed view, so it is selected before the headers are read
        // and measured.
        d->setViewMode(QFileDialog::Detail);
        if (auto *arbol = d->findChild<QTreeView *>(QStringLiteral("treeView"))) {
            QHeaderView *h = arbol->header();
            for (int i = 0; i < h->count(); ++i) {
                cabeceras << h->model()->headerData(i, Qt::Horizontal).toString();
                // A section narrower than its size hint would cut its caption, which can happen
                // when a translation is longer than the original.
                if (h->sectionSize(i) < h->sectionSizeHint(i))
                    enteras = false;
            }
        }
        d->reject();
    });
    pedir_archivo_para_guardar(nullptr, "Guardar reporte", carpeta.filePath("reporte.pdf"),
                               "Archivos PDF (*.pdf)");
    // The translators are removed and deleted before the comparisons, which work on texts already
    // copied. Left in place, they would change the captions of Qt's dialogs in later tests.
    for (QTranslator *t : puestas) {
        QCoreApplication::removeTranslator(t);
        delete t;
    }
    // The "&" is part of the translated text: it marks the letter that works as keyboard shortcut
    // and is not shown as such.
    EXPECT_EQ(etiquetas, QStringList({"&Nombre del archivo:", "Tipo de archivo:", "Buscar en:"}));
    EXPECT_EQ(cabeceras, QStringList({"Nombre", "Tamaño", "Tipo", "Última modificación"}));
    EXPECT_TRUE(enteras);
}
