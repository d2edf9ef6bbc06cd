<?xml version="1.0" encoding="utf-8"?>
<!DOCTYPE TS>
<TS version="2.1" language="en_US" sourcelanguage="zh_CN">
<context>
    <name>EngineCheck</name>
    <message>
        <source>服务器可以搜索.</source>
        <translation>The server offers search.</translation>
    </message>
    <message>
        <source>服务器 &quot;%1&quot;: 可以搜索.</source>
        <translation>Server &quot;%1&quot;: search available.</translation>
    </message>
    <message>
        <source>服务器不提供搜索.</source>
        <translation>The server offers no search.</translation>
    </message>
    <message>
        <source>服务器 &quot;%1&quot;: 不提供搜索.</source>
        <translation>Server &quot;%1&quot;: no search offered.</translation>
    </message>
    <message>
        <source>设置中没有这个来源.</source>
        <translation>No source of this name in the settings.</translation>
    </message>
    <message>
        <source>没有填写地址.</source>
        <translation>No address is set.</translation>
    </message>
    <message>
        <source>地址不是 http(s) 地址.</source>
        <translation>The address is not an http(s) address.</translation>
    </message>
    <message>
        <source>站点无法访问.</source>
        <translation>Site unreachable.</translation>
    </message>
    <message>
        <source>站点无法访问 (%1).</source>
        <translation>Site unreachable (%1).</translation>
    </message>
    <message>
        <source>服务器回答 HTTP %1.</source>
        <translation>The server answered HTTP %1.</translation>
    </message>
    <message>
        <source>服务器回答错误: %1</source>
        <translation>The server answered with an error: %1</translation>
    </message>
    <message>
        <source>页面不完整 (%1).</source>
        <translation>Incomplete page (%1).</translation>
    </message>
    <message>
        <source>回答不是 Torznab 能力文档.</source>
        <translation>The answer is no Torznab capabilities document.</translation>
    </message>
    <message>
        <source>引擎的检查结果无法识别.</source>
        <translation>The engine gave a check result that is not known.</translation>
    </message>
</context>
<context>
    <name>LuBass</name>
    <message>
        <source>未知的错误!</source>
        <translation>Unknown error!</translation>
    </message>
    <message>
        <source>内存错误!</source>
        <translation>Memory error!</translation>
    </message>
    <message>
        <source>无法打开文件!</source>
        <translation>Cannot open the file!</translation>
    </message>
    <message>
        <source>无法找到一个免费的声音驱动程序!</source>
        <translation>Cannot find a free sound driver!</translation>
    </message>
    <message>
        <source>样品缓冲丢失!</source>
        <translation>The sample buffer was lost!</translation>
    </message>
    <message>
        <source>句柄无效!</source>
        <translation>Invalid handle!</translation>
    </message>
    <message>
        <source>不支持的样本格式!</source>
        <translation>Unsupported sample format!</translation>
    </message>
    <message>
        <source>无效的位置!</source>
        <translation>Invalid position!</translation>
    </message>
    <message>
        <source>BASS初始化错误.</source>
        <translation>BASS could not be initialised.</translation>
    </message>
    <message>
        <source>未被成功调用!</source>
        <translation>Not successfully called!</translation>
    </message>
    <message>
        <source>暂停任何已初始化!</source>
        <translation>Already paused or initialised!</translation>
    </message>
    <message>
        <source>这不是一个文件流</source>
        <translation>This is not a file stream</translation>
    </message>
    <message>
        <source>没有可用硬件的声音</source>
        <translation>No hardware voices available</translation>
    </message>
    <message>
        <source>该MOD音乐没有序列数据</source>
        <translation>The MOD music has no sequence data</translation>
    </message>
    <message>
        <source>无法创建文件!</source>
        <translation>Cannot create the file!</translation>
    </message>
    <message>
        <source>该频道是一个解码.</source>
        <translation>The channel is a decoding channel.</translation>
    </message>
    <message>
        <source>连接超时!</source>
        <translation>Connection timed out!</translation>
    </message>
    <message>
        <source>不支持的文件格式!</source>
        <translation>Unsupported file format!</translation>
    </message>
    <message>
        <source>不可用扬声器!</source>
        <translation>Speaker not available!</translation>
    </message>
    <message>
        <source>该设备正忙!</source>
        <translation>The device is busy!</translation>
    </message>
    <message>
        <source>BASS未被加载.</source>
        <translation>BASS is not loaded.</translation>
    </message>
</context>
<context>
    <name>LuErrorText</name>
    <message>
        <source>文件或文件夹不存在.</source>
        <translation>The file or folder does not exist.</translation>
    </message>
    <message>
        <source>没有权限.</source>
        <translation>Permission denied.</translation>
    </message>
    <message>
        <source>磁盘空间不足.</source>
        <translation>The disk is full.</translation>
    </message>
    <message>
        <source>文件超过了允许的大小.</source>
        <translation>The file is larger than allowed.</translation>
    </message>
    <message>
        <source>磁盘是只读的.</source>
        <translation>The disk is read-only.</translation>
    </message>
    <message>
        <source>这是一个文件夹, 不是文件.</source>
        <translation>This is a folder, not a file.</translation>
    </message>
    <message>
        <source>路径中有一项不是文件夹.</source>
        <translation>A part of the path is not a folder.</translation>
    </message>
    <message>
        <source>文件已经存在.</source>
        <translation>The file already exists.</translation>
    </message>
    <message>
        <source>文件名太长.</source>
        <translation>The file name is too long.</translation>
    </message>
    <message>
        <source>路径中的符号链接太多.</source>
        <translation>Too many symbolic links in the path.</translation>
    </message>
    <message>
        <source>打开的文件太多.</source>
        <translation>Too many open files.</translation>
    </message>
    <message>
        <source>磁盘读写错误.</source>
        <translation>A disk read or write error.</translation>
    </message>
    <message>
        <source>内存不足.</source>
        <translation>Out of memory.</translation>
    </message>
    <message>
        <source>找不到服务器: 域名无法解析.</source>
        <translation>The server was not found: its name does not resolve.</translation>
    </message>
    <message>
        <source>找不到代理服务器.</source>
        <translation>The proxy server was not found.</translation>
    </message>
    <message>
        <source>服务器拒绝了连接.</source>
        <translation>The server refused the connection.</translation>
    </message>
    <message>
        <source>无法连接到服务器.</source>
        <translation>Could not connect to the server.</translation>
    </message>
    <message>
        <source>服务器发送得太慢, 下载超时.</source>
        <translation>The server sends too slowly; the download timed out.</translation>
    </message>
    <message>
        <source>服务器长时间没有发送数据.</source>
        <translation>The server has sent nothing for too long.</translation>
    </message>
    <message>
        <source>连接服务器超时.</source>
        <translation>Connecting to the server timed out.</translation>
    </message>
    <message>
        <source>文件太大.</source>
        <translation>The file is too large.</translation>
    </message>
    <message>
        <source>服务器没有回答.</source>
        <translation>The server did not answer.</translation>
    </message>
    <message>
        <source>连接中断了.</source>
        <translation>The connection was broken.</translation>
    </message>
    <message>
        <source>服务器转向的次数太多.</source>
        <translation>The server redirected too many times.</translation>
    </message>
    <message>
        <source>服务器转向了不支持的地址.</source>
        <translation>The server redirected to an address that is not supported.</translation>
    </message>
    <message>
        <source>服务器不支持分段下载.</source>
        <translation>The server does not support partial downloads.</translation>
    </message>
    <message>
        <source>无法建立安全连接 (TLS): %1</source>
        <translation>No secure connection (TLS) could be made: %1</translation>
    </message>
</context>
<context>
    <name>LuMemoryModule</name>
    <message>
        <source>不是 ELF 文件 (文件头的标记不对).</source>
        <translation>Not an ELF file (the header&apos;s signature is wrong).</translation>
    </message>
    <message>
        <source>虚拟保护失败.</source>
        <translation>Setting the memory protection failed.</translation>
    </message>
    <message>
        <source>获取库的入口点失败.</source>
        <translation>Getting the library&apos;s entry point failed.</translation>
    </message>
    <message>
        <source>分配内存失败.</source>
        <translation>Allocating memory failed.</translation>
    </message>
    <message>
        <source>不支持使用线程局部存储 (PT_TLS) 的库.</source>
        <translation>Libraries that use thread-local storage (PT_TLS) are not supported.</translation>
    </message>
    <message>
        <source>映像结构无效: %1 (位置 %2)</source>
        <translation>Invalid image structure: %1 (offset %2)</translation>
    </message>
    <message>
        <source>ELF 文件头不完整.</source>
        <translation>The ELF header is incomplete.</translation>
    </message>
    <message>
        <source>不是 64 位的 ELF 文件.</source>
        <translation>Not a 64-bit ELF file.</translation>
    </message>
    <message>
        <source>ELF 文件不是小端字节序.</source>
        <translation>The ELF file is not little-endian.</translation>
    </message>
    <message>
        <source>ELF 文件的版本未知.</source>
        <translation>The ELF file&apos;s version is unknown.</translation>
    </message>
    <message>
        <source>ELF 文件不是为 x86-64 编译的.</source>
        <translation>The ELF file is not built for x86-64.</translation>
    </message>
    <message>
        <source>ELF 文件不是共享库.</source>
        <translation>The ELF file is not a shared library.</translation>
    </message>
    <message>
        <source>程序头表大小无效</source>
        <translation>invalid program header table size</translation>
    </message>
    <message>
        <source>程序头表越界</source>
        <translation>program header table out of bounds</translation>
    </message>
    <message>
        <source>可加载段大小无效</source>
        <translation>invalid loadable segment size</translation>
    </message>
    <message>
        <source>可加载段越界</source>
        <translation>loadable segment out of bounds</translation>
    </message>
    <message>
        <source>可加载段对齐无效</source>
        <translation>invalid loadable segment alignment</translation>
    </message>
    <message>
        <source>可加载段重叠或顺序错误</source>
        <translation>loadable segments overlap or are out of order</translation>
    </message>
    <message>
        <source>可加载段过多</source>
        <translation>too many loadable segments</translation>
    </message>
    <message>
        <source>没有可加载段</source>
        <translation>no loadable segment</translation>
    </message>
    <message>
        <source>RELRO 段越界</source>
        <translation>RELRO segment out of bounds</translation>
    </message>
    <message>
        <source>异常帧表头越界</source>
        <translation>exception frame header out of bounds</translation>
    </message>
    <message>
        <source>异常帧表越界</source>
        <translation>exception frame table out of bounds</translation>
    </message>
    <message>
        <source>异常帧表未结束</source>
        <translation>exception frame table not terminated</translation>
    </message>
    <message>
        <source>异常帧表记录越界</source>
        <translation>exception frame record out of bounds</translation>
    </message>
    <message>
        <source>异常帧表 CIE 无效</source>
        <translation>invalid CIE in the exception frame table</translation>
    </message>
    <message>
        <source>异常帧表 FDE 无效</source>
        <translation>invalid FDE in the exception frame table</translation>
    </message>
    <message>
        <source>动态段越界</source>
        <translation>dynamic segment out of bounds</translation>
    </message>
    <message>
        <source>x86-64 库不应有 REL 格式重定位</source>
        <translation>an x86-64 library should have no REL relocations</translation>
    </message>
    <message>
        <source>缺少字符串表</source>
        <translation>missing string table</translation>
    </message>
    <message>
        <source>字符串表越界</source>
        <translation>string table out of bounds</translation>
    </message>
    <message>
        <source>依赖库名为空</source>
        <translation>empty name of a needed library</translation>
    </message>
    <message>
        <source>字符串越界</source>
        <translation>string out of bounds</translation>
    </message>
    <message>
        <source>字符串未结束</source>
        <translation>string not terminated</translation>
    </message>
    <message>
        <source>散列表越界</source>
        <translation>hash table out of bounds</translation>
    </message>
    <message>
        <source>GNU 散列表越界</source>
        <translation>GNU hash table out of bounds</translation>
    </message>
    <message>
        <source>GNU 散列表无效</source>
        <translation>invalid GNU hash table</translation>
    </message>
    <message>
        <source>符号过多</source>
        <translation>too many symbols</translation>
    </message>
    <message>
        <source>GNU 散列链越界</source>
        <translation>GNU hash chain out of bounds</translation>
    </message>
    <message>
        <source>符号表项大小无效</source>
        <translation>invalid symbol table entry size</translation>
    </message>
    <message>
        <source>符号表越界</source>
        <translation>symbol table out of bounds</translation>
    </message>
    <message>
        <source>符号地址越界</source>
        <translation>symbol address out of bounds</translation>
    </message>
    <message>
        <source>重定位表项大小无效</source>
        <translation>invalid relocation entry size</translation>
    </message>
    <message>
        <source>重定位表越界</source>
        <translation>relocation table out of bounds</translation>
    </message>
    <message>
        <source>重定位符号索引越界</source>
        <translation>relocation symbol index out of bounds</translation>
    </message>
    <message>
        <source>不支持间接函数 (IFUNC) 符号: %1</source>
        <translation>Indirect function (IFUNC) symbols are not supported: %1</translation>
    </message>
    <message>
        <source>不支持的重定位类型: %1</source>
        <translation>Unsupported relocation type: %1</translation>
    </message>
    <message>
        <source>重定位目标越界</source>
        <translation>relocation target out of bounds</translation>
    </message>
    <message>
        <source>RELR 表项大小无效</source>
        <translation>invalid RELR entry size</translation>
    </message>
    <message>
        <source>RELR 表越界</source>
        <translation>RELR table out of bounds</translation>
    </message>
    <message>
        <source>初始化函数表越界</source>
        <translation>init function table out of bounds</translation>
    </message>
    <message>
        <source>无法加载库: %1建立导入表失败.</source>
        <translation>Cannot load the library: %1. Building the import table failed.</translation>
    </message>
    <message>
        <source>GetProcAddress 失败.建立导入表失败.</source>
        <translation>A symbol could not be resolved. Building the import table failed.</translation>
    </message>
    <message>
        <source>虚拟分配失败.</source>
        <translation>Reserving memory failed.</translation>
    </message>
    <message>
        <source>没有发现导出表.</source>
        <translation>No export table found.</translation>
    </message>
    <message>
        <source>DLL无该函数.</source>
        <translation>The library exports no functions.</translation>
    </message>
    <message>
        <source>导出的符号未找到.</source>
        <translation>The exported symbol was not found.</translation>
    </message>
</context>
<context>
    <name>SearchCall</name>
    <message>
        <source>%1 条, %2 秒</source>
        <translation>%1 hits, %2 s</translation>
    </message>
    <message>
        <source>页面不完整</source>
        <translation>Incomplete page</translation>
    </message>
    <message>
        <source>站点无法访问</source>
        <translation>Site unreachable</translation>
    </message>
    <message>
        <source>页面无结果</source>
        <translation>No results on the page</translation>
    </message>
    <message>
        <source>搜索出错</source>
        <translation>Search failed</translation>
    </message>
    <message>
        <source>%1: 搜索中...</source>
        <translation>%1: searching...</translation>
    </message>
</context>
<context>
    <name>TAboutBox</name>
    <message>
        <source>磁力链接搜索</source>
        <translation>Magnet search</translation>
    </message>
    <message>
        <source>关于.</source>
        <translation>About.</translation>
    </message>
    <message>
        <source>软件: %1</source>
        <translation>Program: %1</translation>
    </message>
    <message>
        <source>版本: %1</source>
        <translation>Version: %1</translation>
    </message>
    <message>
        <source>作者: Quillon 开发组</source>
        <translation>Author: the Quillon team</translation>
    </message>
    <message>
        <source>版权所有(C): 2026 Quillon 开发组</source>
        <translation>Copyright (C): 2026 the Quillon team</translation>
    </message>
    <message>
        <source>QQ: 无</source>
        <translation>QQ: none</translation>
    </message>
    <message>
        <source>网站: %1</source>
        <translation>Website: %1</translation>
    </message>
    <message>
        <source>访问软件主页</source>
        <translation>Visit the home page</translation>
    </message>
</context>
<context>
    <name>TDhtIndexRunner</name>
    <message>
        <source>DHT 索引: 正在启动</source>
        <translation>DHT index: starting</translation>
    </message>
    <message>
        <source>DHT 索引已停止: %1</source>
        <translation>DHT index stopped: %1</translation>
    </message>
    <message>
        <source>DHT 索引: %1 个种子, %2, 每分钟 %3 个</source>
        <translation>DHT index: %1 torrents, %2, %3 a minute</translation>
    </message>
</context>
<context>
    <name>TDownloadForm</name>
    <message>
        <source>种子下载</source>
        <translation>Download Torrent</translation>
    </message>
    <message>
        <source>磁力: </source>
        <translation>Link:</translation>
    </message>
    <message>
        <source>路径: </source>
        <translation>Path:</translation>
    </message>
    <message>
        <source>库: </source>
        <translation>From:</translation>
    </message>
    <message>
        <source>下载</source>
        <translation>Download</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>保持路径不正确.</source>
        <translation>The folder is not valid.</translation>
    </message>
    <message>
        <source>选择保存种子的文件夹</source>
        <translation>Choose the folder to save torrents in</translation>
    </message>
</context>
<context>
    <name>TEngineLoader</name>
    <message>
        <source>模块没有加载.</source>
        <translation>The module is not loaded.</translation>
    </message>
    <message>
        <source>EngineIcon 不是有效的图标.</source>
        <translation>EngineIcon is not a valid icon.</translation>
    </message>
</context>
<context>
    <name>TEngineSettingsForm</name>
    <message>
        <source>引擎设置</source>
        <translation>Engine settings</translation>
    </message>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>地址</source>
        <translation>Address</translation>
    </message>
    <message>
        <source>API 密钥</source>
        <translation>API key</translation>
    </message>
    <message>
        <source>分类</source>
        <translation>Categories</translation>
    </message>
    <message>
        <source>每页数量</source>
        <translation>Per page</translation>
    </message>
    <message>
        <source>地址模板</source>
        <translation>Address template</translation>
    </message>
    <message>
        <source>引擎</source>
        <translation>Engine</translation>
    </message>
    <message>
        <source>站点地址</source>
        <translation>Site root</translation>
    </message>
    <message>
        <source>Torznab 索引器</source>
        <translation>Torznab indexers</translation>
    </message>
    <message>
        <source>订阅源</source>
        <translation>Feeds</translation>
    </message>
    <message>
        <source>站点引擎</source>
        <translation>Site engines</translation>
    </message>
    <message>
        <source>添加...</source>
        <translation>Add...</translation>
    </message>
    <message>
        <source>编辑...</source>
        <translation>Edit...</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Remove</translation>
    </message>
    <message>
        <source>测试</source>
        <translation>Test</translation>
    </message>
    <message>
        <source>关闭</source>
        <translation>Close</translation>
    </message>
    <message>
        <source>未设置</source>
        <translation>not set</translation>
    </message>
    <message>
        <source>已设置</source>
        <translation>set</translation>
    </message>
    <message>
        <source>%1 模块没有加载.</source>
        <translation>The %1 module is not loaded.</translation>
    </message>
    <message>
        <source>删除 &quot;%1&quot;?</source>
        <translation>Remove &quot;%1&quot;?</translation>
    </message>
    <message>
        <source>无法保存引擎设置: %1</source>
        <translation>Cannot save the engine settings: %1</translation>
    </message>
    <message>
        <source>正在搜索中, 请在搜索结束后再更改引擎设置.</source>
        <translation>A search is running. Change the engine settings when it has ended.</translation>
    </message>
    <message>
        <source>正在测试引擎, 请在测试结束后再更改引擎设置.</source>
        <translation>A test is running. Change the engine settings when it has ended.</translation>
    </message>
    <message>
        <source>引擎设置已保存, 但无法重新加载 %1: %2</source>
        <translation>The engine settings were saved, but %1 could not be reloaded: %2</translation>
    </message>
    <message>
        <source>没有这个引擎.</source>
        <translation>No such engine.</translation>
    </message>
    <message>
        <source>%1: 测试中...</source>
        <translation>%1: testing...</translation>
    </message>
    <message>
        <source>%1: 测试通过 - %2</source>
        <translation>%1: works - %2</translation>
    </message>
    <message>
        <source>%1: 测试失败 - %2</source>
        <translation>%1: failed - %2</translation>
    </message>
</context>
<context>
    <name>TEngineSourceForm</name>
    <message>
        <source>添加 Torznab 索引器</source>
        <translation>Add Torznab indexer</translation>
    </message>
    <message>
        <source>编辑 Torznab 索引器</source>
        <translation>Edit Torznab indexer</translation>
    </message>
    <message>
        <source>添加订阅源</source>
        <translation>Add feed</translation>
    </message>
    <message>
        <source>编辑订阅源</source>
        <translation>Edit feed</translation>
    </message>
    <message>
        <source>站点地址</source>
        <translation>Site root</translation>
    </message>
    <message>
        <source>引擎:</source>
        <translation>Engine:</translation>
    </message>
    <message>
        <source>站点地址:</source>
        <translation>Site root:</translation>
    </message>
    <message>
        <source>名称:</source>
        <translation>Name:</translation>
    </message>
    <message>
        <source>Torznab 地址:</source>
        <translation>Torznab address:</translation>
    </message>
    <message>
        <source>API 密钥:</source>
        <translation>API key:</translation>
    </message>
    <message>
        <source>可选, 例如 2000,5000</source>
        <translation>optional, such as 2000,5000</translation>
    </message>
    <message>
        <source>分类:</source>
        <translation>Categories:</translation>
    </message>
    <message>
        <source>可选, 每页条数</source>
        <translation>optional, hits per page</translation>
    </message>
    <message>
        <source>每页数量:</source>
        <translation>Per page:</translation>
    </message>
    <message>
        <source>地址模板:</source>
        <translation>Address template:</translation>
    </message>
    <message>
        <source>{query} 换成搜索词, {page} 换成页码 (从 1 起), {offset} 换成偏移.</source>
        <translation>{query} becomes the phrase, {page} the page number (from 1), {offset} the offset.</translation>
    </message>
    <message>
        <source>确定</source>
        <translation>OK</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
</context>
<context>
    <name>TMainToolBar</name>
    <message>
        <source>搜索磁力链接.</source>
        <translation>Search for magnet links.</translation>
    </message>
    <message>
        <source>保存所有搜索的结果.</source>
        <translation>Save all search results.</translation>
    </message>
    <message>
        <source>打开搜索结果</source>
        <translation>Open search results</translation>
    </message>
    <message>
        <source>清空所有的搜索结果.</source>
        <translation>Clear all search results.</translation>
    </message>
    <message>
        <source>删除全部下载的种子文件.</source>
        <translation>Delete all downloaded torrent files.</translation>
    </message>
    <message>
        <source>种子转磁力链接.</source>
        <translation>Turn a torrent into a magnet link.</translation>
    </message>
    <message>
        <source>软件设置选项.</source>
        <translation>Program options.</translation>
    </message>
    <message>
        <source>关于这软件.</source>
        <translation>About this program.</translation>
    </message>
    <message>
        <source>访问软件主页</source>
        <translation>Visit the home page</translation>
    </message>
</context>
<context>
    <name>TOptionsForm</name>
    <message>
        <source>选项</source>
        <translation>Options</translation>
    </message>
    <message>
        <source>默认下载种子关联程序 ↓</source>
        <translation>Program that opens downloaded torrents ↓</translation>
    </message>
    <message>
        <source>种子下载完成查看种子信息</source>
        <translation>Show the torrent&apos;s details after a download</translation>
    </message>
    <message>
        <source>退出程序删除所有种子文件</source>
        <translation>Delete all torrent files on exit</translation>
    </message>
    <message>
        <source>合并重复结果</source>
        <translation>Merge duplicate results</translation>
    </message>
    <message>
        <source>磁力链接只含哈希值</source>
        <translation>Magnet links with the info hash only</translation>
    </message>
    <message>
        <source>在后台建立 DHT 索引</source>
        <translation>Build the DHT index in the background</translation>
    </message>
    <message>
        <source>引擎设置...</source>
        <translation>Engine settings...</translation>
    </message>
</context>
<context>
    <name>TQuillonApplication</name>
    <message>
        <source>未知的错误!</source>
        <translation>Unknown error!</translation>
    </message>
</context>
<context>
    <name>TQuillonForm</name>
    <message>
        <source>Tovik  磁力链接搜索工具</source>
        <translation>Tovik  Magnet Link Search Tool</translation>
    </message>
    <message>
        <source>清理完毕,共删除 - %1 个种子文件.</source>
        <translation>Clean-up done, %1 torrent file(s) deleted.</translation>
    </message>
    <message>
        <source>有 %1 个种子文件无法删除.</source>
        <translation>%1 torrent file(s) could not be deleted.</translation>
    </message>
</context>
<context>
    <name>TResultList</name>
    <message>
        <source>打开种子</source>
        <translation>Open torrent</translation>
    </message>
    <message>
        <source>用下载工具打开磁力链接</source>
        <translation>Open magnet link with download tool</translation>
    </message>
    <message>
        <source>复制</source>
        <translation>Copy</translation>
    </message>
    <message>
        <source>复制名称</source>
        <translation>Copy name</translation>
    </message>
    <message>
        <source>复制磁力链接</source>
        <translation>Copy magnet link</translation>
    </message>
    <message>
        <source>删除</source>
        <translation>Delete</translation>
    </message>
    <message>
        <source>清空</source>
        <translation>Clear</translation>
    </message>
    <message>
        <source>查看种子</source>
        <translation>View torrent</translation>
    </message>
    <message>
        <source>下载种子</source>
        <translation>Download torrent</translation>
    </message>
    <message>
        <source>%1 搜索结果- %2</source>
        <translation>%1 - results: %2</translation>
    </message>
    <message>
        <source>是否删除?<byte value="xd"/>
%1<byte value="xd"/>
这将删除该项所有的结果.</source>
        <translation>Delete?<byte value="xd"/>
%1<byte value="xd"/>
This deletes all results of this item.</translation>
    </message>
    <message>
        <source>确认删除所有项的搜索结果?</source>
        <translation>Delete the search results of all items?</translation>
    </message>
    <message>
        <source>未下载为种子的磁力链接.</source>
        <translation>The magnet link has not been downloaded as a torrent.</translation>
    </message>
    <message>
        <source>未找到下载工具, 磁力链接已复制到剪贴板.</source>
        <translation>No download tool found, the magnet link was copied to the clipboard.</translation>
    </message>
    <message>
        <source>无效的磁力链接.</source>
        <translation>Invalid magnet link.</translation>
    </message>
    <message>
        <source>该磁力已下载为种子可以点击查看种子.</source>
        <translation>This magnet link is already downloaded as a torrent, click View torrent to see it.</translation>
    </message>
    <message>
        <source>下载失败.</source>
        <translation>Download failed.</translation>
    </message>
    <message>
        <source>下载已取消.</source>
        <translation>Download cancelled.</translation>
    </message>
    <message>
        <source>下载错误未执行.</source>
        <translation>Download error, nothing was done.</translation>
    </message>
    <message>
        <source>是否清空所有搜索的结果?</source>
        <translation>Clear all search results?</translation>
    </message>
    <message>
        <source>未搜索过内容.</source>
        <translation>Nothing has been searched yet.</translation>
    </message>
    <message>
        <source>保存所有搜索的结果</source>
        <translation>Save all search results</translation>
    </message>
    <message>
        <source>保存失败: %1<byte value="xd"/>
%2</source>
        <translation>Save failed: %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>筛选: 关键词 -排除 &gt;1GB &lt;4GB (Ctrl+K)</source>
        <translation>Filter: words -exclude &gt;1GB &lt;4GB (Ctrl+K)</translation>
    </message>
    <message>
        <source>筛选结果- %1 / %2</source>
        <translation>Filtered results: %1 / %2</translation>
    </message>
    <message>
        <source>打开搜索结果</source>
        <translation>Open search results</translation>
    </message>
    <message>
        <source>( 搜索结果 )</source>
        <translation>( Search results )</translation>
    </message>
    <message>
        <source>( 所有文件 )</source>
        <translation>( All files )</translation>
    </message>
    <message>
        <source>打开失败: %1<byte value="xd"/>
%2</source>
        <translation>Open failed: %1<byte value="xd"/>
%2</translation>
    </message>
    <message>
        <source>%1<byte value="xd"/>
以下行无法读取, 已跳过: 第 %2 行 等 %3 行</source>
        <translation>%1<byte value="xd"/>
These lines could not be read and were skipped: %2 and more, %3 lines in all</translation>
    </message>
    <message>
        <source>%1<byte value="xd"/>
以下行无法读取, 已跳过: 第 %2 行</source>
        <translation>%1<byte value="xd"/>
These lines could not be read and were skipped: %2</translation>
    </message>
    <message>
        <source>%1<byte value="xd"/>
文件中没有搜索结果.</source>
        <translation>%1<byte value="xd"/>
The file holds no search results.</translation>
    </message>
    <message>
        <source>文件太大: 可有 %1 行结果, 结果列表还能容纳 %2 行.</source>
        <translation>The file is too large: it may hold %1 result rows, and the result list has room for %2 more.</translation>
    </message>
</context>
<context>
    <name>TSearchForm</name>
    <message>
        <source>磁力搜索库</source>
        <translation>Magnet Search</translation>
    </message>
    <message>
        <source>搜索名称: </source>
        <translation>Search for: </translation>
    </message>
    <message>
        <source>磁力引擎: </source>
        <translation>Engine: </translation>
    </message>
    <message>
        <source>更多引擎库</source>
        <translation>More engines</translation>
    </message>
    <message>
        <source>搜索</source>
        <translation>Search</translation>
    </message>
    <message>
        <source>下一页</source>
        <translation>Next page</translation>
    </message>
    <message>
        <source>取消</source>
        <translation>Cancel</translation>
    </message>
    <message>
        <source>全部引擎</source>
        <translation>All engines</translation>
    </message>
    <message>
        <source>正在搜索中是否取消后退出?</source>
        <translation>A search is running. Cancel it and close?</translation>
    </message>
    <message>
        <source>未输入搜索名称.</source>
        <translation>No search name entered.</translation>
    </message>
    <message>
        <source>无磁力搜索引擎.</source>
        <translation>No magnet search engine.</translation>
    </message>
    <message>
        <source>搜索出错.</source>
        <translation>Search failed.</translation>
    </message>
    <message>
        <source>当前第 %1 页</source>
        <translation>Page %1</translation>
    </message>
    <message>
        <source>最多 %1 字节</source>
        <translation>At most %1 bytes</translation>
    </message>
    <message>
        <source>引擎设置</source>
        <translation>Engine settings</translation>
    </message>
    <message>
        <source>还没有可用的搜索来源.
请在 &quot;引擎设置&quot; 中添加 Torznab 索引器或订阅源, 或设置站点引擎的地址.</source>
        <translation>No engine has a source to search yet.
Add a Torznab indexer or a feed in &quot;Engine settings&quot;, or set a site engine&apos;s root.</translation>
    </message>
    <message>
        <source>还没有可用的搜索来源.
请添加 Torznab 索引器或订阅源, 或设置站点引擎的地址.</source>
        <translation>No engine has a source to search yet.
Add a Torznab indexer or a feed, or set a site engine&apos;s root.</translation>
    </message>
</context>
<context>
    <name>TSearchResultModel</name>
    <message>
        <source>名称</source>
        <translation>Name</translation>
    </message>
    <message>
        <source>磁力链接</source>
        <translation>Magnet link</translation>
    </message>
    <message>
        <source>日期</source>
        <translation>Date</translation>
    </message>
    <message>
        <source>大小</source>
        <translation>Size</translation>
    </message>
    <message>
        <source>热度</source>
        <translation>Popularity</translation>
    </message>
    <message>
        <source>%1 %2 页</source>
        <translation>%1 page %2</translation>
    </message>
    <message>
        <source>种子名称 - %1</source>
        <translation>Torrent name - %1</translation>
    </message>
    <message>
        <source>磁力链接 - %1</source>
        <translation>Magnet link - %1</translation>
    </message>
    <message>
        <source>发布日期 - %1</source>
        <translation>Published - %1</translation>
    </message>
    <message>
        <source>种子大小 - %1</source>
        <translation>Torrent size - %1</translation>
    </message>
    <message>
        <source>种子热度 - %1</source>
        <translation>Popularity - %1</translation>
    </message>
    <message>
        <source>也见于 - %1 等 %2 处</source>
        <translation>Also in - %1 and %2 places in all</translation>
    </message>
    <message>
        <source>也见于 - %1</source>
        <translation>Also in - %1</translation>
    </message>
</context>
<context>
    <name>TSwarmModule</name>
    <message>
        <source>DHT 网络功能不可用: 无法加载模块 %1.</source>
        <translation>The DHT network features are unavailable: cannot load the module %1.</translation>
    </message>
</context>
<context>
    <name>TTorrentDownload</name>
    <message>
        <source>种子库发来的是一个网页.</source>
        <translation>The service sent a web page.</translation>
    </message>
    <message>
        <source>种子库发来的是另一个种子.</source>
        <translation>The service sent another torrent.</translation>
    </message>
    <message>
        <source>种子库发来的不是种子文件.</source>
        <translation>The service sent something that is not a torrent file.</translation>
    </message>
    <message>
        <source>服务器的回答是 %1.</source>
        <translation>The server answered %1.</translation>
    </message>
    <message>
        <source>创建种子文件失败.</source>
        <translation>Could not create the torrent file.</translation>
    </message>
    <message>
        <source>保存种子文件失败.</source>
        <translation>Could not save the torrent file.</translation>
    </message>
    <message>
        <source>从种子库 - %1 下载种子失败 Error = %2</source>
        <translation>Downloading the torrent from %1 failed, Error = %2</translation>
    </message>
    <message>
        <source>连接地址不能为空.</source>
        <translation>The magnet link must not be empty.</translation>
    </message>
    <message>
        <source>保持路径不正确.</source>
        <translation>The folder is not valid.</translation>
    </message>
    <message>
        <source>磁力链接不正确.</source>
        <translation>The magnet link is not valid.</translation>
    </message>
    <message>
        <source>从种子库 - %1 下载种子失败, 种子库没有发送这个种子.</source>
        <translation>Downloading the torrent from %1 failed, the service did not send this torrent.</translation>
    </message>
    <message>
        <source>开始下载失败.</source>
        <translation>Could not start the download.</translation>
    </message>
    <message>
        <source>种子库不正确.</source>
        <translation>The torrent service is not valid.</translation>
    </message>
    <message>
        <source>大小: %1已完成: %2用时: %3</source>
        <translation>Size: %1 Received: %2 Time: %3</translation>
    </message>
    <message>
        <source>从种子库 - %1 下载种子失败, %2 秒内没有节点发送这个种子.</source>
        <translation>Downloading the torrent from %1 failed, no peer sent this torrent within %2 seconds.</translation>
    </message>
    <message>
        <source>从种子库 - %1 下载种子失败, 节点不提供这个种子 (私有种子?).</source>
        <translation>Downloading the torrent from %1 failed, the peers do not give this torrent out (a private torrent?).</translation>
    </message>
    <message>
        <source>找到节点: %1 已连接: %2 用时: %3</source>
        <translation>Peers found: %1 Connected: %2 Time: %3</translation>
    </message>
    <message>
        <source>DHT 网络</source>
        <translation>DHT network</translation>
    </message>
</context>
<context>
    <name>TTorrentViewForm</name>
    <message>
        <source>Torrent文件查看</source>
        <translation>Torrent File Viewer</translation>
    </message>
    <message>
        <source>加载种子文件错误.</source>
        <translation>Could not load the torrent file.</translation>
    </message>
    <message>
        <source>名称 %1</source>
        <translation>Name %1</translation>
    </message>
    <message>
        <source>发布人 %1</source>
        <translation>Created by %1</translation>
    </message>
    <message>
        <source>创建日期 %1</source>
        <translation>Creation date %1</translation>
    </message>
    <message>
        <source>文件数 - %1 资源大小 - %2</source>
        <translation>Files - %1 Total size - %2</translation>
    </message>
</context>
<context>
    <name>TluTorrentFile</name>
    <message>
        <source>种子文件是空的或不完整.</source>
        <translation>The torrent file is empty or incomplete.</translation>
    </message>
</context>
<context>
    <name>Torrent2Magnet</name>
    <message>
        <source>打开</source>
        <translation>Open</translation>
    </message>
    <message>
        <source>加载种子文件错误.</source>
        <translation>Could not load the torrent file.</translation>
    </message>
    <message>
        <source>磁力链接已复制到剪切板.</source>
        <translation>Magnet link copied to the clipboard.</translation>
    </message>
</context>
</TS>
