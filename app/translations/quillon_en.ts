<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>TQuillonForm</name>
    <message>
        <source>访问软件主页</source>
        <translation>Visit the home page</translation>
    </message>
</context>
</TS>
