// The phone page where the shop sees it: inside the main window at 1024×600 with the menu open.
// The pairing code must be painted whole, at a size a phone reads, and decode to the text it
// carries (read back from a grab of the window by zbar, when installed).
#include "qt_ui/comun/cabe_en_pantalla.h"
#include "qt_ui/comun/comun_ventana.h"
#include "qt_ui/red/app_movil_qt.h"
#include "red/servidor_movil.h"

#include <QFile>
#include <QProcess>
#include <QPushButton>
#include <QScrollArea>
#include <QStandardPaths>

namespace {

// The texts zbar reads in an image file; nothing when zbar is missing.
std::optional<QStringList> leer_codigos(const QString &ruta)
{
    const QString zbarimg = QStandardPaths::findExecutable(QStringLiteral("zbarimg"));
    if (zbarimg.isEmpty())
        return std::nullopt;
    QProcess p;
    p.start(zbarimg, {QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sbinary"),
                      ruta});
    p.waitForFinished(30000);
    QStringList leidos;
    const QString salida = QString::fromUtf8(p.readAllStandardOutput()).trimmed();
    if (!salida.isEmpty())
        leidos << salida;
    return leidos;
}

} // namespace

class AppMovilEnVentana : public ConVentanaPrincipal
{
protected:
    void SetUp() override
    {
        ConVentanaPrincipal::SetUp();
        antes = qgetenv("XDG_CONFIG_HOME");
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(carpeta.filePath(QStringLiteral("config"))));
        db->set_config(QStringLiteral("nombre_quelmora"), QStringLiteral("Papelería La Esquina de Ñuñoa"));
        servidor = std::make_unique<servidor_movil::ServidorMovil>(
            *db, 0, servidor_movil::ServidorMovil::RutaDelLogo{}, QStringLiteral("127.0.0.1"));
        servidor->encender();
    }
    void TearDown() override
    {
        ConVentanaPrincipal::TearDown();
        servidor.reset();
        if (antes.isNull())
            qunsetenv("XDG_CONFIG_HOME");
        else
            qputenv("XDG_CONFIG_HOME", antes);
    }
    QByteArray antes;
    std::unique_ptr<servidor_movil::ServidorMovil> servidor;
    ConFabrica movil{QStringLiteral("app_movil"), [this](const ArgumentosPantalla &a) -> QWidget * {
                         return new TabAppMovil(a.db, servidor.get(), a.oscuro);
                     }};
};

TEST_F(AppMovilEnVentana, ElCodigoSeVeEnteroYSeLeeA1024x600ConElMenu)
{
    ConPantalla con(NETBOOK);
    VentanaPrincipal *v = ventana(admin);
    v->setGeometry(QRect(QPoint(0, ALTO_DEL_MARCO), NETBOOK - QSize(0, ALTO_DEL_MARCO)));
    v->mostrar(QStringLiteral("app_movil"));
    auto *pagina = qobject_cast<TabAppMovil *>(v->_pagina(QStringLiteral("app_movil")));
    ASSERT_TRUE(pagina);
    pagina->preguntar_dueno = [](const Filas &empleados) -> std::optional<Fila> {
        return empleados[0];
    };
    pagina->boton_principal->click();
    ASSERT_TRUE(pagina->imagen_qr->isVisible());
    dejar_correr(100);

    // Painted side: whole modules, at least what a phone reads, and inside what the page shows.
    EtiquetaQr *qr = pagina->imagen_qr;
    const int lado = qr->lado_para(std::min(qr->width(), qr->height()));
    EXPECT_GE(lado, EtiquetaQr::LADO_MINIMO);
    EXPECT_EQ(lado % qr->modulos(), 0);
    EXPECT_GE(qr->width(), lado);
    EXPECT_GE(qr->height(), lado);
    const QRect pintado(qr->mapTo(v, QPoint((qr->width() - lado) / 2, (qr->height() - lado) / 2)),
                        QSize(lado, lado));
    EXPECT_TRUE(v->rect().contains(pintado)) << pintado.x() << "," << pintado.y();
    // The nearest scroll area around it shows only part of its content.
    QScrollArea *marco = nullptr;
    for (QWidget *w = qr->parentWidget(); w && !marco; w = w->parentWidget())
        marco = qobject_cast<QScrollArea *>(w);
    if (marco) {
        const QRect visible(marco->viewport()->mapTo(v, QPoint(0, 0)), marco->viewport()->size());
        EXPECT_TRUE(visible.contains(pintado))
            << "visible " << visible.x() << "," << visible.y() << " " << visible.width() << "x"
            << visible.height() << " pintado " << pintado.x() << "," << pintado.y() << " " << lado;
    }

    // Read back from the window as it is on the screen.
    const QString ruta = carpeta.filePath(QStringLiteral("ventana.png"));
    ASSERT_TRUE(v->grab().save(ruta));
    const auto leidos = leer_codigos(ruta);
    if (!leidos)
        GTEST_SKIP() << "zbarimg no está instalado (herramientas/preparar.sh lo instala)";
    ASSERT_EQ(leidos->size(), 1);
    EXPECT_EQ(leidos->first(), pagina->texto_del_codigo());
}
