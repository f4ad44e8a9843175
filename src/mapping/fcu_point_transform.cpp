/*
 * QmAlgo_FCU_Point_Transform: conversion of one point between the fisheye
 * view and a corrected view. Not available yet: every request is refused
 * and the result is left unchanged.
 */
#include "api/fcu_internal.h"

int32_t QmAlgo_FCU_Point_Transform(void *pvHandle, const FCU_POINT_PARAM_S *pstReq, FCU_POINTF_S *pstOut)
{
    (void)pvHandle;
    (void)pstReq;
    (void)pstOut;
    return FCU_ERR_PARAM;
}
