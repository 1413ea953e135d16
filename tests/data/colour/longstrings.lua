s = [[abc]] .. x
t = [==[abc]==] .. y
u = [=[a]]b]=] .. z
v = [[two
lines]] .. w
e = [[]] .. "q" .. 'r'
