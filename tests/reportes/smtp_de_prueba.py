#!/usr/bin/env python3
"""A small SMTP server on 127.0.0.1 for the mail tests.

It speaks plain SMTP with STARTTLS (its own test certificate authority, written to the folder
as ca.pem) and AUTH PLAIN, and writes each message it receives, decoded with Python's own email
parser, to the folder: mensaje_N.json (headers as a reader sees them) and adjunto_N.pdf.

  smtp_de_prueba.py CARPETA MODO USUARIO CLAVE
MODO: normal | sin_starttls (offers no STARTTLS) | sin_login (offers no AUTH)
The chosen port is written to CARPETA/puerto once it listens. It ends after 60 s without a
connection or after 20 connections.
"""
import base64, datetime, email, email.header, email.policy, ipaddress, json, os, socket, ssl, sys

from cryptography import x509
from cryptography.hazmat.primitives import hashes, serialization
from cryptography.hazmat.primitives.asymmetric import ec
from cryptography.x509.oid import NameOID

carpeta, modo, usuario, clave = sys.argv[1:5]


def certificados():
    ahora = datetime.datetime.now(datetime.timezone.utc)
    llave_ca = ec.generate_private_key(ec.SECP256R1())
    nombre_ca = x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "CA de prueba")])
    ca = (x509.CertificateBuilder().subject_name(nombre_ca).issuer_name(nombre_ca)
          .public_key(llave_ca.public_key()).serial_number(x509.random_serial_number())
          .not_valid_before(ahora - datetime.timedelta(days=1))
          .not_valid_after(ahora + datetime.timedelta(days=2))
          .add_extension(x509.BasicConstraints(ca=True, path_length=None), critical=True)
          .add_extension(x509.KeyUsage(False, False, False, False, False, True, True, False, False),
                         critical=True)
          .sign(llave_ca, hashes.SHA256()))
    llave = ec.generate_private_key(ec.SECP256R1())
    cert = (x509.CertificateBuilder()
            .subject_name(x509.Name([x509.NameAttribute(NameOID.COMMON_NAME, "127.0.0.1")]))
            .issuer_name(nombre_ca).public_key(llave.public_key())
            .serial_number(x509.random_serial_number())
            .not_valid_before(ahora - datetime.timedelta(days=1))
            .not_valid_after(ahora + datetime.timedelta(days=2))
            .add_extension(x509.SubjectAlternativeName(
                [x509.IPAddress(ipaddress.ip_address("127.0.0.1")), x509.DNSName("localhost")]),
                critical=False)
            .sign(llave_ca, hashes.SHA256()))
    pem = serialization.Encoding.PEM
    with open(os.path.join(carpeta, "ca.pem"), "wb") as f:
        f.write(ca.public_bytes(pem))
    with open(os.path.join(carpeta, "servidor.pem"), "wb") as f:
        f.write(cert.public_bytes(pem))
    with open(os.path.join(carpeta, "servidor.key"), "wb") as f:
        f.write(llave.private_bytes(pem, serialization.PrivateFormat.PKCS8,
                                    serialization.NoEncryption()))
    ctx = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    ctx.load_cert_chain(os.path.join(carpeta, "servidor.pem"), os.path.join(carpeta, "servidor.key"))
    return ctx


def guardar(n, crudo):
    msg = email.message_from_bytes(crudo, policy=email.policy.default)
    datos = {"subject": str(msg["Subject"]), "from": str(msg["From"]), "to": str(msg["To"]),
             "content_type": msg.get_content_type(), "adjuntos": []}
    for parte in msg.walk():
        if parte.get_content_disposition() == "attachment":
            datos["adjuntos"].append({"nombre": parte.get_filename(),
                                      "tipo": parte.get_content_type()})
            with open(os.path.join(carpeta, "adjunto_%d.pdf" % n), "wb") as f:
                f.write(parte.get_payload(decode=True))
        elif parte.get_content_type() == "text/plain" and parte.get_content_disposition() is None:
            datos["cuerpo"] = parte.get_content()
    with open(os.path.join(carpeta, "mensaje_%d.json" % n), "w", encoding="utf-8") as f:
        json.dump(datos, f, ensure_ascii=False)


def atender(con, ctx, n):
    archivo = con.makefile("rb")
    def decir(t):
        con.sendall(t.encode() + b"\r\n")
    def linea():
        l = archivo.readline()
        if not l:
            raise EOFError
        return l.rstrip(b"\r\n").decode("utf-8", "replace")
    cifrado = False
    decir("220 prueba ESMTP")
    while True:
        orden = linea()
        verbo = orden.split(" ", 1)[0].upper()
        if verbo in ("EHLO", "HELO"):
            ofertas = ["prueba"]
            if modo != "sin_starttls" and not cifrado:
                ofertas.append("STARTTLS")
            if modo != "sin_login" and (cifrado or modo == "sin_starttls"):
                ofertas.append("AUTH PLAIN")
            ofertas.append("8BITMIME")
            for o in ofertas[:-1]:
                decir("250-" + o)
            decir("250 " + ofertas[-1])
        elif verbo == "STARTTLS" and modo != "sin_starttls" and not cifrado:
            decir("220 Adelante")
            con = ctx.wrap_socket(con, server_side=True)
            archivo = con.makefile("rb")
            cifrado = True
        elif verbo == "AUTH":
            partes = orden.split(" ")
            if len(partes) >= 3:
                inicial = partes[2]
            else:
                decir("334 ")
                inicial = linea()
            try:
                _, u, c = base64.b64decode(inicial).decode().split("\0")
            except Exception:
                u = c = None
            if u == usuario and c == clave:
                decir("235 Bienvenido")
            else:
                decir("535 Credenciales incorrectas")
        elif verbo == "RCPT" and modo == "rechaza_destinatario":
            decir("550 5.1.1 <" + orden.split("<")[-1].rstrip(">") + ">: Recipient address rejected")
        elif verbo in ("MAIL", "RCPT", "RSET", "NOOP"):
            decir("250 OK")
        elif verbo == "DATA":
            decir("354 Adelante")
            crudo = b""
            while True:
                l = archivo.readline()
                if not l or l == b".\r\n":
                    break
                if l.startswith(b".."):
                    l = l[1:]
                crudo += l
            if modo == "rechaza_mensaje":
                # Received whole and refused afterwards, as a spam filter does.
                decir("554 5.7.1 Message rejected: spam content detected")
                continue
            guardar(n, crudo)
            n += 1
            decir("250 Recibido")
        elif verbo == "QUIT":
            decir("221 Adios")
            return n
        else:
            decir("502 No")


def main():
    ctx = certificados()
    s = socket.socket(socket.AF_INET, socket.SOCK_STREAM)
    s.bind(("127.0.0.1", 0))
    s.listen(5)
    s.settimeout(60)
    with open(os.path.join(carpeta, "puerto.tmp"), "w") as f:
        f.write(str(s.getsockname()[1]))
    os.rename(os.path.join(carpeta, "puerto.tmp"), os.path.join(carpeta, "puerto"))
    n = 1
    for _ in range(20):
        try:
            con, _ = s.accept()
        except socket.timeout:
            break
        con.settimeout(30)
        try:
            n = atender(con, ctx, n)
        except Exception:
            pass
        finally:
            try:
                con.close()
            except Exception:
                pass


main()
