$x =~ s/a.b/c/;
$y =~ s{a+}{b};
if ($z =~ /^x$/) { print "ok"; }
$n = $a / $b;
