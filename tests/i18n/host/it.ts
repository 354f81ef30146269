<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="it">
<context>
    <name>Localizable</name>
    <message>
        <source>ALERT</source>
        <translation>Attenzione</translation>
    </message>
    <message>
        <source>HOST_GREETING</source>
        <translation>Benvenuto</translation>
    </message>
</context>
</TS>
