#!/usr/bin/python3
"""SMTP server of the mail tests, on loopback.

  smtp_test_server.py OUTDIR MODE [--cert C --key K] [--auth USER:PASSWORD]
                      [--refuse ADDRESS]

MODE: plain (no TLS offered), starttls, implicit (TLS from the first byte),
silent (accepts and never answers). The server listens on a free port and
writes it to OUTDIR/port when it is ready. Each accepted message goes to
OUTDIR/mail-<n>.eml with its envelope in OUTDIR/mail-<n>.env; the commands
the clients sent (verbs only, never their arguments) go to OUTDIR/commands.
"""
import argparse
import asyncio
import json
import logging
import os
import ssl
import warnings

from aiosmtpd.smtp import SMTP, AuthResult, LoginPassword


def main():
    warnings.filterwarnings("ignore")
    logging.getLogger("mail.log").setLevel(logging.ERROR)
    p = argparse.ArgumentParser()
    p.add_argument("outdir")
    p.add_argument("mode", choices=["plain", "starttls", "implicit", "silent"])
    p.add_argument("--cert")
    p.add_argument("--key")
    p.add_argument("--auth")
    p.add_argument("--refuse", action="append", default=[])
    a = p.parse_args()

    commands = open(os.path.join(a.outdir, "commands"), "a", buffering=1)
    counter = {"n": 0}

    class Handler:
        async def handle_RCPT(self, server, session, envelope, address, options):
            if address in a.refuse:
                return "550 5.1.1 Recipient refused"
            envelope.rcpt_tos.append(address)
            return "250 OK"

        async def handle_DATA(self, server, session, envelope):
            counter["n"] += 1
            base = os.path.join(a.outdir, "mail-%d" % counter["n"])
            with open(base + ".eml", "wb") as f:
                f.write(envelope.original_content)
            with open(base + ".env", "w") as f:
                json.dump({"from": envelope.mail_from, "rcpt": envelope.rcpt_tos,
                           "tls": session.ssl is not None
                           or server.transport.get_extra_info("sslcontext") is not None}, f)
            return "250 Message accepted"

    def authenticator(server, session, envelope, mechanism, auth_data):
        user, _, password = (a.auth or ":").partition(":")
        ok = (isinstance(auth_data, LoginPassword) and auth_data.login == user.encode()
              and auth_data.password == password.encode())
        return AuthResult(success=ok, handled=False)

    class LoggingSMTP(SMTP):
        async def smtp_EHLO(self, arg):
            commands.write("EHLO\n")
            return await super().smtp_EHLO(arg)

        async def smtp_STARTTLS(self, arg):
            commands.write("STARTTLS\n")
            return await super().smtp_STARTTLS(arg)

        async def smtp_AUTH(self, arg):
            commands.write("AUTH\n")
            return await super().smtp_AUTH(arg)

        async def smtp_MAIL(self, arg):
            commands.write("MAIL\n")
            return await super().smtp_MAIL(arg)

        async def smtp_RCPT(self, arg):
            commands.write("RCPT\n")
            return await super().smtp_RCPT(arg)

        async def smtp_DATA(self, arg):
            commands.write("DATA\n")
            return await super().smtp_DATA(arg)

    context = None
    if a.cert:
        context = ssl.create_default_context(ssl.Purpose.CLIENT_AUTH)
        context.load_cert_chain(a.cert, a.key)

    def factory():
        kwargs = {"hostname": "kistenhof-test", "auth_require_tls": False}
        if a.auth:
            kwargs["authenticator"] = authenticator
        if a.mode == "starttls":
            kwargs["tls_context"] = context
        return LoggingSMTP(Handler(), **kwargs)

    class Silent(asyncio.Protocol):
        pass

    loop = asyncio.new_event_loop()
    asyncio.set_event_loop(loop)
    if a.mode == "silent":
        server = loop.run_until_complete(loop.create_server(Silent, "127.0.0.1", 0))
    else:
        server = loop.run_until_complete(loop.create_server(
            factory, "127.0.0.1", 0, ssl=context if a.mode == "implicit" else None))
    port = server.sockets[0].getsockname()[1]
    tmp = os.path.join(a.outdir, "port.tmp")
    with open(tmp, "w") as f:
        f.write(str(port))
    os.rename(tmp, os.path.join(a.outdir, "port"))
    loop.run_forever()


if __name__ == "__main__":
    main()
