* Warengruppen
@CA=Warengruppen
@RE=WG_NR
#WG_NR=Nummer,60
#WG_BEZ=Bezeichnung,220
SELECT WG_NR, WG_BEZ
FROM WARENGRUPPEN
ORDER BY WG_NR
