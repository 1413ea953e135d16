var a = @"abc" + b;
var c = $"x{y}" + d;
var e = """raw""" + f;
var g = @"" + h;
