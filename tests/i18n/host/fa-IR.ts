<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="fa_IR">
<context>
    <name>Localizable</name>
    <message>
        <source>ALERT</source>
        <translation>هشدار میزبان</translation>
    </message>
    <message>
        <source>HOST_GREETING</source>
        <translation>خوش آمدید</translation>
    </message>
</context>
</TS>
