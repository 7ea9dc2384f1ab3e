%:define X 1
%:if X
int a<:2:> = <% X %>;
%:endif
