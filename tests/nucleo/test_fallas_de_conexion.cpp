// How a failed connection is told: in Spanish, naming the server and port, never in libcurl's
// own English; and a real refused connection on 127.0.0.1 read through a real handle.
#include "nucleo/curl_unico.h"
#include "nucleo/fallas_de_conexion.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

using namespace fallas_de_conexion;

// Each code is matched by a fragment that sets its sentence apart, so the rest of the wording can
// change without touching the table.
TEST(FallasDeConexion, CadaFallaSeDiceEnEspanolConSuServidor)
{
    const Destino gmail{QStringLiteral("smtp.gmail.com"), 587};
    struct Caso
    {
        CURLcode codigo;
        const char *dice;
    };
    // The two certificate codes share one sentence. CURLE_BAD_CONTENT_ENCODING stands for the
    // codes without a sentence of their own, which fall back to a general one that still names the
    // server.
    const Caso casos[] = {
        {CURLE_COULDNT_CONNECT, "el servidor smtp.gmail.com no contesta en el puerto 587"},
        {CURLE_COULDNT_RESOLVE_HOST, "no se encontró el servidor «smtp.gmail.com»"},
        {CURLE_OPERATION_TIMEDOUT, "el servidor smtp.gmail.com no contestó a tiempo"},
        {CURLE_PEER_FAILED_VERIFICATION, "el certificado del servidor smtp.gmail.com no es de "
                                         "confianza"},
        {CURLE_SSL_CACERT_BADFILE, "no es de confianza"},
        {CURLE_SSL_CONNECT_ERROR, "no se pudo establecer la conexión segura"},
        {CURLE_LOGIN_DENIED, "rechazó el usuario o la contraseña"},
        {CURLE_USE_SSL_FAILED, "no ofrece conexión cifrada (STARTTLS)"},
        {CURLE_RECV_ERROR, "se cortó antes de terminar"},
        {CURLE_WEIRD_SERVER_REPLY, "contestó algo que no se entiende"},
        {CURLE_UNSUPPORTED_PROTOCOL, "https://"},
        {CURLE_TOO_MANY_REDIRECTS, "sin fin"},
        {CURLE_BAD_CONTENT_ENCODING, "falló la comunicación con el servidor smtp.gmail.com"},
    };
    for (const Caso &c : casos) {
        const QString texto = motivo(c.codigo, gmail);
        EXPECT_TRUE(texto.contains(QString::fromUtf8(c.dice))) << texto.toStdString();
        // The library's sentence never reaches the user.
        EXPECT_FALSE(texto.contains(QString::fromUtf8(curl_easy_strerror(c.codigo)),
                                    Qt::CaseInsensitive))
            << texto.toStdString();
    }
    // Without an address the sentence still reads.
    EXPECT_EQ(motivo(CURLE_COULDNT_CONNECT), "el servidor no contesta (¿está encendido?)");
    // A name that cannot be resolved means nothing was sent. A timeout does not count as such,
    // because the server may already have received something.
    EXPECT_TRUE(sin_llegar(CURLE_COULDNT_RESOLVE_HOST));
    EXPECT_FALSE(sin_llegar(CURLE_OPERATION_TIMEDOUT));
}

TEST(FallasDeConexion, UnPuertoCerradoDiceServidorYPuerto)
{
    // A port that was free a moment ago and that nobody listens on.
    const int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(fd, 0);
    // Zeroed, so the port is 0 and bind asks the system for any free one.
    sockaddr_in dir{};
    dir.sin_family = AF_INET;
    dir.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t largo = sizeof dir;
    ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr *>(&dir), sizeof dir), 0);
    // Reads the address back, as the port chosen is only known after bind. It comes in network
    // byte order, hence ntohs. The socket is then closed without ever listening, so a connection
    // to that port is refused.
    ASSERT_EQ(::getsockname(fd, reinterpret_cast<sockaddr *>(&dir), &largo), 0);
    const int puerto = ntohs(dir.sin_port);
    ::close(fd);

    CurlUnico h(curl_easy_init());
    const QByteArray url = QStringLiteral("smtp://127.0.0.1:%1").arg(puerto).toUtf8();
    curl_easy_setopt(h.get(), CURLOPT_URL, url.constData());
    // Stops after connecting, so no mail exchange is attempted. The L matters: curl_easy_setopt
    // takes variable arguments and reads this option as a long.
    curl_easy_setopt(h.get(), CURLOPT_CONNECT_ONLY, 1L);
    // Keeps the test from hanging if the connection attempt gets no answer.
    curl_easy_setopt(h.get(), CURLOPT_CONNECTTIMEOUT, 5L);
    const CURLcode rc = curl_easy_perform(h.get());
    // The sentence below only makes sense for a refused connection, so any other result ends the
    // test here.
    ASSERT_EQ(rc, CURLE_COULDNT_CONNECT);
    // This overload is given no address: server and port have to come from the handle, which must
    // therefore still be alive.
    EXPECT_EQ(motivo(h.get(), rc),
              QStringLiteral("el servidor 127.0.0.1 no contesta en el puerto %1 (¿está encendido y "
                             "es el puerto correcto?)")
                  .arg(puerto));
}
