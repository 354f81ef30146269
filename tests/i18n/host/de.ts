<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="de">
<context>
    <name>Localizable</name>
    <message>
        <source>ALERT</source>
        <translation>Achtung</translation>
    </message>
    <message>
        <source>OK</source>
        <translation>Verstanden</translation>
    </message>
    <message>
        <source>CANCEL</source>
        <translation>Abbrechen</translation>
    </message>
    <message>
        <source>START</source>
        <translation>Los geht's</translation>
    </message>
    <message>
        <source>HOST_GREETING</source>
        <translation>Willkommen</translation>
    </message>
</context>
</TS>
