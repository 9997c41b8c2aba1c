#!/usr/bin/python3
"""Decodes a stored message with Python's email package and prints what the
mail tests compare as JSON: headers, the text, and each attached part with
its file name and bytes (base64)."""
import base64
import email
import email.policy
import json
import sys

with open(sys.argv[1], "rb") as f:
    msg = email.message_from_binary_file(f, policy=email.policy.default)

out = {
    "from": str(msg["From"]),
    "to": str(msg["To"]),
    "subject": str(msg["Subject"]),
    "x_mailer": str(msg["X-Mailer"]),
    "bcc": msg["Bcc"] is not None,
    "defects": len(msg.defects),
    "text": None,
    "attachments": [],
}
for part in msg.walk():
    if part.is_multipart():
        continue
    if part.get_content_disposition() == "attachment":
        out["attachments"].append({
            "filename": part.get_filename(),
            "encoding": str(part["Content-Transfer-Encoding"]),
            "data": base64.b64encode(part.get_payload(decode=True)).decode(),
        })
    elif part.get_content_type() == "text/plain" and out["text"] is None:
        out["text"] = part.get_content()
        out["charset"] = part.get_content_charset()
print(json.dumps(out))
